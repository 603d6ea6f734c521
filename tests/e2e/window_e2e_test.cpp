// The whole program in a real window on Xvfb, driven by the mouse through xdotool: a
// long conversion is stopped with "Przerwij" and "~Tak", and the WAV that comes out is
// shorter than the whole file but complete. Skipped where Xvfb, xdotool, sox or
// twolame are missing, and in sanitizer builds (the system's X libraries that SDL
// loads leave allocations that LeakSanitizer reports).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "host/emulation/png_file.h"
#include "process_watch.h"
#include "program_run.h"
#include "support/bytes.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using e2e::Drive;
using support::At32;

bool Installed(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
      out.append(chunk, got);
    pclose(pipe);
  }
  return out;
}

// Polls until `ready` holds; false after about `seconds`. Only a bound against a hang:
// every wait below is for something the program must do in the end.
template <typename Ready>
bool WaitFor(Ready ready, int seconds) {
  for (int tries = 0; tries < seconds * 20; ++tries) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class XvfbSession {
 public:
  explicit XvfbSession(const std::string& screen = "1400x1050x24") : server_(screen) {}
  bool running() const {
    return server_.running() && WaitFor([&] { return Xdotool("getmouselocation") != ""; }, 5);
  }
  const std::string& display() const { return server_.display(); }
  std::string Xdotool(const std::string& arguments) const {
    return Output("DISPLAY=" + display() + " xdotool " + arguments + " 2>/dev/null");
  }

 private:
  support::XvfbServer server_;
};

// A point of the 640 x 480 screen, in the scaled window.
void MoveTo(const XvfbSession& x, const std::string& window, int scale, int sx, int sy) {
  x.Xdotool("mousemove --window " + window + " " + std::to_string(sx * scale + scale / 2) + " " +
            std::to_string(sy * scale + scale / 2));
}

// One left click, then whether it had its effect.
template <typename Done>
bool ClickAndCheck(const XvfbSession& x, Done done) {
  x.Xdotool("mousedown 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  x.Xdotool("mouseup 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return done();
}

TEST(WindowSession, AbortWithTheMouseLeavesAShorterCompleteWav) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sanitizer build: the system's X libraries leak at exit";
#endif
  if (!Installed("Xvfb") || !Installed("xdotool") || !Installed("sox") || !Installed("twolame"))
    GTEST_SKIP() << "Xvfb, xdotool, sox or twolame missing";
  XvfbSession x;
  if (!x.running()) GTEST_SKIP() << "no Xvfb display could be started";

  // No INI file: the program reports it and waits, so the conversion starts only when
  // the test says so. Eight copies of a 60-second stream make a long enough file.
  Drive drive;
  drive.CopyLibrary();
  const fs::path wav = drive.root() / "LONG.WAV";
  const std::string make =
      "cd " + drive.root().string() +
      " && sox -n -r 48000 -c 2 -b 16 tone.wav synth 60 sine 440 vol 0.5 && "
      "twolame --quiet -b 256 tone.wav one.mp2 && "
      "cat one.mp2 one.mp2 one.mp2 one.mp2 one.mp2 one.mp2 one.mp2 one.mp2 > LONG.MP2 && "
      "rm tone.wav one.mp2";
  ASSERT_EQ(std::system((make + " >/dev/null 2>&1").c_str()), 0);
  const fs::path shots = drive.root() / "shots";
  const auto shot_count = [&] {
    std::error_code ignored;
    return std::distance(fs::directory_iterator(shots, ignored), fs::directory_iterator());
  };

  const pid_t program = drive.Start({.environment = {{"ZARYSEK_VIDEO", "window"},
                                                     {"DISPLAY", x.display()},
                                                     {"ZARYSEK_SCREENSHOTS", shots.string()}}});
  ASSERT_TRUE(WaitFor([&] { return shot_count() >= 1; }, 10)) << "the missing INI's message";
  std::string window = x.Xdotool("search --onlyvisible --name '^zarysek$'");
  ASSERT_FALSE(window.empty());
  window = window.substr(0, window.find('\n'));
  std::istringstream geometry(x.Xdotool("getwindowgeometry --shell " + window));
  int width = 640;
  for (std::string line; std::getline(geometry, line);)
    if (line.starts_with("WIDTH=")) width = std::stoi(line.substr(6));
  const int scale = std::max(1, width / 640);

  // Over "Przerwij" of the progress window for "Konwersja zbioru LONG.MP2 na LONG.WAV",
  // the message answered, and once the first decoded frames reach the WAV the button
  // clicked until the question comes: every press is a new mouse-down for the poll, so
  // one of them lands while the file is decoded however busy the machine is.
  MoveTo(x, window, scale, 308, 282);
  x.Xdotool("key --window " + window + " Return");
  const auto decoding = [&] {
    std::error_code missing;
    const std::uintmax_t size = fs::file_size(wav, missing);
    return !missing && size > 44;
  };
  for (int tries = 0; tries < 20000 && !decoding(); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(WaitFor([&] { return ClickAndCheck(x, [&] { return shot_count() >= 2; }); }, 30))
      << "the abort question";
  // "~Tak" (left of where the closing dialog's "Opuść" will be), clicked until the
  // closing dialog shows: on a busy machine a release and the next press can both fall
  // between two polls, and such a click goes unseen.
  MoveTo(x, window, scale, 258, 266);
  ASSERT_TRUE(WaitFor([&] { return ClickAndCheck(x, [&] { return shot_count() >= 3; }); }, 30))
      << "the closing dialog";
  x.Xdotool("key --window " + window + " Return");
  const e2e::RunResult run = drive.Finish(program);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(shot_count(), 4) << "one more just before graphics ends";

  const std::string bytes = e2e::ReadFile(wav);
  const std::uint32_t whole = 8 * 60 * 48000 * 4;
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(At32(bytes, 4) + 8, bytes.size()) << "the RIFF size covers the whole file";
  EXPECT_EQ(bytes.substr(36, 4), "data");
  const std::uint32_t data = At32(bytes, 40);
  EXPECT_GT(data, 0u);
  EXPECT_LT(data, whole) << "the abort stopped the decoding";
  EXPECT_EQ(data % 4, 0u) << "whole stereo frames";
  EXPECT_LE(44 + data, bytes.size());
  EXPECT_TRUE(fs::exists(drive.root() / "LONG.OBW"));
}

// ---- The window as its users meet it ------------------------------------------------

constexpr const char* kSkipWhy = "Xvfb, xdotool, sox, twolame or the close helper missing";

bool WindowToolsInstalled() {
  return Installed("Xvfb") && Installed("xdotool") && Installed("sox") && Installed("twolame") &&
         std::filesystem::exists(std::filesystem::path(ZARYSEK_BIN_DIR) / "close_window");
}

std::string FirstWindow(const XvfbSession& x) {
  std::string window;
  WaitFor(
      [&] {
        window = x.Xdotool("search --onlyvisible --name '^zarysek$'");
        return !window.empty();
      },
      10);
  return window.substr(0, window.find('\n'));
}

std::pair<int, int> WindowSize(const XvfbSession& x, const std::string& window) {
  std::istringstream geometry(x.Xdotool("getwindowgeometry --shell " + window));
  int width = 0, height = 0;
  for (std::string line; std::getline(geometry, line);) {
    if (line.starts_with("WIDTH=")) width = std::stoi(line.substr(6));
    if (line.starts_with("HEIGHT=")) height = std::stoi(line.substr(7));
  }
  return {width, height};
}

// The window point that shows the picture's pixel (px, py) centre: the picture at the
// largest whole scale that fits, or smaller with its shape kept, centred.
std::pair<int, int> WindowPoint(std::pair<int, int> size, int px, int py) {
  const auto [w, h] = size;
  double scale = std::min(w / 640, h / 480);
  if (scale < 1) scale = std::min(w / 640.0, h / 480.0);
  const int left = static_cast<int>((w - 640 * scale) / 2),
            top = static_cast<int>((h - 480 * scale) / 2);
  return {left + static_cast<int>((px + 0.5) * scale), top + static_cast<int>((py + 0.5) * scale)};
}

// The closing dialog waits at rest, and one quick click (press and release at once, as
// xdotool, a touchpad tap or a fast finger give it) on "Opuść" ends the run, in the
// window as opened and in one forced to another size. A deleted WAV sounds the tone:
// with no sound card here, nothing but the program's own texts may reach the output.
TEST(WindowSession, TheClosingDialogRestsAndOneQuickClickOnItsButtonEndsTheRun) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sanitizer build: the system's X libraries leak at exit";
#endif
  if (!WindowToolsInstalled()) GTEST_SKIP() << kSkipWhy;
  XvfbSession x;
  if (!x.running()) GTEST_SKIP() << "no Xvfb display could be started";
  const struct {
    const char* name;
    int width, height;  // 0: as opened
  } rows[] = {
      {"as opened", 0, 0}, {"forced to 480 x 600", 480, 600}, {"forced to 1000 x 900", 1000, 900}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Drive drive;
    drive.CopyLibrary();
    drive.File("ORVAKONW.INI",
               "[Nazwa programu]\r\nNazwa=ORVAKONWERTER\r\n[Konwersje]\r\nCzyKasowanieWAV=1\r\n");
    fs::copy_file(fs::path(ZARYSEK_FIXTURES) / "MONO32.MP2", drive.root() / "MONO32.MP2");
    const fs::path shots = drive.root() / "shots";
    const pid_t program = drive.Start({.environment = {{"ZARYSEK_VIDEO", "window"},
                                                       {"DISPLAY", x.display()},
                                                       {"ZARYSEK_SCREENSHOTS", shots.string()}}});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(shots / "screen-001.png"); }, 20))
        << "the closing dialog";
    const std::string window = FirstWindow(x);
    ASSERT_FALSE(window.empty());
    if (row.width) {
      x.Xdotool("windowsize " + window + " " + std::to_string(row.width) + " " +
                std::to_string(row.height));
      ASSERT_TRUE(
          WaitFor([&] { return WindowSize(x, window) == std::pair(row.width, row.height); }, 5));
    }
    // At rest: a generous bound, well above what a blocked wait costs.
    const long before = e2e::CpuTicks(program);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double percent = (e2e::CpuTicks(program) - before) * 100.0 / sysconf(_SC_CLK_TCK) / 3.0;
    EXPECT_LT(percent, 1.0) << "the waiting dialog spins";

    const auto [cx, cy] = WindowPoint(WindowSize(x, window), 308, 266);  // "Opuść"
    x.Xdotool("mousemove --window " + window + " " + std::to_string(cx) + " " + std::to_string(cy) +
              " click 1");
    const e2e::RunResult run = e2e::FinishWithin(drive, program, 10);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, "") << "only the program's own texts";
    EXPECT_TRUE(fs::exists(drive.root() / "MONO32.OBW"));
    EXPECT_FALSE(fs::exists(drive.root() / "MONO32.WAV"));
  }
}

// The window closed (WM_DELETE_WINDOW, as a window manager's close button sends it)
// while the first of two files is decoded: that file ends as a confirmed abort ends it,
// shorter and complete with its envelope, the second is never started, no dialog waits,
// and the run ends normally.
TEST(WindowSession, ClosingTheWindowStopsTheFileBeingDecodedAndStartsNoOther) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sanitizer build: the system's X libraries leak at exit";
#endif
  if (!WindowToolsInstalled()) GTEST_SKIP() << kSkipWhy;
  XvfbSession x;
  if (!x.running()) GTEST_SKIP() << "no Xvfb display could be started";
  // No INI file: its message waits, so the decoding starts when the test says so.
  Drive drive;
  drive.CopyLibrary();
  const std::string make = "cd " + drive.root().string() +
                           " && sox -n -r 48000 -c 2 -b 16 tone.wav synth 60 sine 440 vol 0.5 && "
                           "twolame --quiet -b 256 tone.wav one.mp2 && for i in $(seq 20); do cat "
                           "one.mp2; done > A.MP2 && "
                           "rm tone.wav one.mp2";
  ASSERT_EQ(std::system((make + " >/dev/null 2>&1").c_str()), 0);
  fs::copy_file(fs::path(ZARYSEK_FIXTURES) / "ST48.MP2", drive.root() / "B.MP2");
  const fs::path shots = drive.root() / "shots";
  const pid_t program = drive.Start({.environment = {{"ZARYSEK_VIDEO", "window"},
                                                     {"DISPLAY", x.display()},
                                                     {"ZARYSEK_SCREENSHOTS", shots.string()}}});
  ASSERT_TRUE(WaitFor([&] { return fs::exists(shots / "screen-001.png"); }, 20))
      << "the missing INI's message";
  const std::string window = FirstWindow(x);
  ASSERT_FALSE(window.empty());
  x.Xdotool("key --window " + window + " Return");
  const fs::path wav = drive.root() / "A.WAV";
  const auto decoding = [&] {
    std::error_code missing;
    const std::uintmax_t size = fs::file_size(wav, missing);
    return !missing && size > 44;
  };
  for (int tries = 0; tries < 20000 && !decoding(); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string close =
      std::string(ZARYSEK_BIN_DIR) + "/close_window " + x.display() + " " + window;
  ASSERT_EQ(std::system(close.c_str()), 0);
  const e2e::RunResult run = e2e::FinishWithin(drive, program, 30);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "");

  const std::string bytes = e2e::ReadFile(wav);
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(At32(bytes, 4) + 8, bytes.size()) << "the WAV completed";
  const std::uint32_t data = At32(bytes, 40);
  EXPECT_GT(data, 0u);
  EXPECT_LT(data, 20u * 60 * 48000 * 4) << "the decoding stopped";
  EXPECT_EQ(data % 4, 0u);
  const std::string obw = e2e::ReadFile(drive.root() / "A.OBW");
  ASSERT_GE(obw.size(), 128u);
  EXPECT_EQ(At32(obw, 4) + 8, obw.size()) << "the envelope computed";
  EXPECT_EQ(obw.size(), 128 + data / (4 * 480));
  EXPECT_FALSE(fs::exists(drive.root() / "B.WAV"));
  EXPECT_FALSE(fs::exists(drive.root() / "B.OBW"));
}

// ---- Full screen and scaling ----------------------------------------------------------

// A window manager on an Xvfb display for a test's scope (openbox), ready once it has
// named itself on the root window.
class WindowManager {
 public:
  explicit WindowManager(const XvfbSession& x) {
    manager_ = fork();
    if (manager_ == 0) {
      setenv("DISPLAY", x.display().c_str(), 1);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execlp("openbox", "openbox", static_cast<char*>(nullptr));
      _exit(126);
    }
    ready_ = WaitFor(
        [&] {
          return Output("DISPLAY=" + x.display() + " xprop -root _NET_SUPPORTING_WM_CHECK")
                     .find("window id") != std::string::npos;
        },
        10);
  }
  ~WindowManager() {
    if (manager_ <= 0) return;
    kill(manager_, SIGTERM);
    waitpid(manager_, nullptr, 0);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool ready() const { return ready_; }

 private:
  pid_t manager_ = 0;
  bool ready_ = false;
};

struct Rgb {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // RGB triples
  const std::uint8_t* at(int x, int y) const { return &pixels[(std::size_t(y) * width + x) * 3]; }
};

// What the window shows, read from the X server.
Rgb Capture(const XvfbSession& x, const std::string& window, std::pair<int, int> size) {
  const std::string rgb = Output("xwd -silent -display " + x.display() + " -id " + window +
                                 " | convert xwd:- -depth 8 rgb:-");
  Rgb picture{size.first, size.second, {rgb.begin(), rgb.end()}};
  if (picture.pixels.size() != std::size_t(size.first) * size.second * 3) picture.pixels.clear();
  return picture;
}

Rgb Screenshot(const fs::path& png) {
  Rgb picture;
  host::ReadPng(png.string(), picture.width, picture.height, picture.pixels);
  return picture;
}

// Where the picture lies in a window of that size: the largest whole scale, or with
// `fill` (and below 1:1) the largest 4:3 size.
struct Placement {
  int x = 0, y = 0, width = 640, height = 480;
};
Placement PlacementIn(std::pair<int, int> size, bool fill) {
  const auto [w, h] = size;
  Placement p;
  const int whole = std::min(w / 640, h / 480);
  if (whole >= 1 && !fill) {
    p.width = 640 * whole;
    p.height = 480 * whole;
  } else if (w * 3 <= h * 4) {
    p.width = w;
    p.height = w * 3 / 4;
  } else {
    p.width = h * 4 / 3;
    p.height = h;
  }
  p.x = (w - p.width) / 2;
  p.y = (h - p.height) / 2;
  return p;
}

// The screenshot as the window should show it: black borders round the picture, which
// is area sampled (each window pixel the mean of the picture under it, by the share it
// covers; at a whole scale simply the pixel blown up).
Rgb Expected(const Rgb& shot, std::pair<int, int> size, const Placement& p) {
  Rgb out{size.first, size.second,
          std::vector<std::uint8_t>(std::size_t(size.first) * size.second * 3)};
  const double sx = 640.0 / p.width, sy = 480.0 / p.height;
  for (int oy = 0; oy < p.height; ++oy) {
    const double top = oy * sy, bottom = (oy + 1) * sy;
    for (int ox = 0; ox < p.width; ++ox) {
      const double left = ox * sx, right = (ox + 1) * sx;
      double sum[3] = {0, 0, 0};
      for (int y = static_cast<int>(top); y < 480 && y < bottom; ++y) {
        const double cy = std::min(bottom, y + 1.0) - std::max(top, double(y));
        for (int x = static_cast<int>(left); x < 640 && x < right; ++x) {
          const double cover = cy * (std::min(right, x + 1.0) - std::max(left, double(x)));
          for (int c = 0; c < 3; ++c) sum[c] += cover * shot.at(x, y)[c];
        }
      }
      std::uint8_t* to = &out.pixels[(std::size_t(p.y + oy) * out.width + p.x + ox) * 3];
      for (int c = 0; c < 3; ++c) to[c] = static_cast<std::uint8_t>(sum[c] / (sx * sy) + 0.5);
    }
  }
  return out;
}

// How far the window's picture is from the expected one: the largest difference of a
// channel, leaving out the corner where the mouse arrow is drawn (the picture's last
// pixel: the tests keep the pointer in the screen's bottom right corner).
int Difference(const Rgb& shown, const Rgb& expected, const Placement& p) {
  if (shown.pixels.size() != expected.pixels.size()) return 256;
  int worst = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      if ((x - p.x) * 640 >= 638 * p.width && (y - p.y) * 480 >= 478 * p.height) continue;
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(shown.at(x, y)[c] - expected.at(x, y)[c]));
    }
  }
  return worst;
}

// Waits until the window shows the screenshot as placed (the X server draws a moment
// after the program hands a picture over); the last difference seen.
int WaitForPicture(const XvfbSession& x, const std::string& window, std::pair<int, int> size,
                   const Rgb& shot, bool fill, int tolerance) {
  const Placement p = PlacementIn(size, fill);
  const Rgb expected = Expected(shot, size, p);
  int difference = 256;
  WaitFor(
      [&] {
        difference = Difference(Capture(x, window, size), expected, p);
        return difference <= tolerance;
      },
      5);
  return difference;
}

// A run that ends at its closing dialog, waiting for "Opuść", in a window on `x`.
struct ClosingDialogRun {
  ClosingDialogRun(const XvfbSession& x, const std::string& scale = "") {
    drive.CopyLibrary();
    drive.File("ORVAKONW.INI",
               "[Nazwa programu]\r\nNazwa=ORVAKONWERTER\r\n[Konwersje]\r\nCzyKasowanieWAV=1\r\n");
    fs::copy_file(fs::path(ZARYSEK_FIXTURES) / "MONO32.MP2", drive.root() / "MONO32.MP2");
    std::map<std::string, std::string> environment = {{"ZARYSEK_VIDEO", "window"},
                                                      {"DISPLAY", x.display()},
                                                      {"ZARYSEK_SCREENSHOTS", shots().string()}};
    if (!scale.empty()) environment["ZARYSEK_SCALE"] = scale;
    program = drive.Start({.environment = environment});
    if (WaitFor([&] { return fs::exists(shots() / "screen-001.png"); }, 20))
      window = FirstWindow(x);
  }
  fs::path shots() const { return drive.root() / "shots"; }
  // A click on "Opuść" at the window's size ends the run as the dialog's button does.
  void ClickLeave(const XvfbSession& x, std::pair<int, int> size, bool fill) {
    const Placement p = PlacementIn(size, fill);
    const int cx = p.x + static_cast<int>((308 + 0.5) * p.width / 640),
              cy = p.y + static_cast<int>((266 + 0.5) * p.height / 480);
    x.Xdotool("mousemove --window " + window + " " + std::to_string(cx) + " " + std::to_string(cy) +
              " click 1");
    const e2e::RunResult run = e2e::FinishWithin(drive, program, 10);
    program = 0;
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(fs::exists(drive.root() / "MONO32.OBW"));
    EXPECT_FALSE(fs::exists(drive.root() / "MONO32.WAV"))
        << "deleted once its envelope was written";
  }
  ~ClosingDialogRun() {
    if (program > 0) {
      kill(program, SIGKILL);
      drive.Finish(program);
    }
  }
  Drive drive;
  pid_t program = 0;
  std::string window;
};

std::pair<int, int> ScreenSize(const std::string& screen) {
  return {std::stoi(screen), std::stoi(screen.substr(screen.find('x') + 1))};
}

bool FullScreenToolsInstalled() {
  return WindowToolsInstalled() && Installed("xwd") && Installed("convert") && Installed("xprop");
}

// F11 and Alt+Enter, each on, off and on again, with no window manager (a kiosk: the
// window covers the screen itself) and under openbox (asked for by EWMH): every time the
// window is really the screen's size or its own again, it shows the picture at the whole
// scale that fits it, and in full screen a click on "Opuść" lands on the button.
TEST(WindowSession, FullScreenOnAndOffShowsThePictureInTheWindowAsItReallyIs) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sanitizer build: the system's X libraries leak at exit";
#endif
  if (!FullScreenToolsInstalled()) GTEST_SKIP() << kSkipWhy << ", or xwd, xprop, ImageMagick";
  for (const char* screen : {"800x600", "1920x1080"}) {
    for (const bool managed : {false, true}) {
      if (managed && !Installed("openbox")) {
        ADD_FAILURE() << "openbox missing (tools/setup installs it)";
        continue;
      }
      XvfbSession x(std::string(screen) + "x24");
      if (!x.running()) GTEST_SKIP() << "no Xvfb display could be started";
      std::unique_ptr<WindowManager> manager;
      if (managed) {
        manager = std::make_unique<WindowManager>(x);
        ASSERT_TRUE(manager->ready()) << "openbox did not start";
      }
      const std::pair<int, int> full = ScreenSize(screen);
      for (const char* key : {"F11", "alt+Return"}) {
        SCOPED_TRACE(std::string(screen) +
                     (managed ? " under openbox, " : " without a window manager, ") + key);
        ClosingDialogRun run(x);
        ASSERT_FALSE(run.window.empty()) << "no window";
        const Rgb shot = Screenshot(run.shots() / "screen-001.png");
        ASSERT_EQ(shot.pixels.size(), 640u * 480 * 3);
        const std::pair<int, int> opened = WindowSize(x, run.window);
        x.Xdotool("mousemove " + std::to_string(full.first - 1) + " " +
                  std::to_string(full.second - 1));
        EXPECT_EQ(WaitForPicture(x, run.window, opened, shot, false, 0), 0) << "as opened";
        for (int press = 1; press <= 3; ++press) {
          SCOPED_TRACE("press " + std::to_string(press));
          x.Xdotool("key --window " + run.window + " " + key);
          const std::pair<int, int> wanted = press % 2 ? full : opened;
          ASSERT_TRUE(WaitFor([&] { return WindowSize(x, run.window) == wanted; }, 5))
              << WindowSize(x, run.window).first << "x" << WindowSize(x, run.window).second;
          x.Xdotool("mousemove " + std::to_string(full.first - 1) + " " +
                    std::to_string(full.second - 1));
          EXPECT_EQ(WaitForPicture(x, run.window, wanted, shot, false, 0), 0);
        }
        run.ClickLeave(x, full, false);
      }
    }
  }
}

// A full screen the window manager set on its own (as its key binding or a pager does,
// by _NET_WM_STATE): the picture fills it, and the first F11 takes the window out of it.
TEST(WindowSession, AFullScreenTheWindowManagerSetIsLeftByTheFirstF11) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sanitizer build: the system's X libraries leak at exit";
#endif
  if (!FullScreenToolsInstalled()) GTEST_SKIP() << kSkipWhy << ", or xwd, xprop, ImageMagick";
  if (!Installed("openbox") || !Installed("wmctrl")) {
    ADD_FAILURE() << "openbox or wmctrl missing (tools/setup installs them)";
    return;
  }
  XvfbSession x("1920x1080x24");
  if (!x.running()) GTEST_SKIP() << "no Xvfb display could be started";
  WindowManager manager(x);
  ASSERT_TRUE(manager.ready()) << "openbox did not start";
  ClosingDialogRun run(x);
  ASSERT_FALSE(run.window.empty()) << "no window";
  const Rgb shot = Screenshot(run.shots() / "screen-001.png");
  const std::pair<int, int> opened = WindowSize(x, run.window), full{1920, 1080};
  x.Xdotool("mousemove 1919 1079");
  Output("DISPLAY=" + x.display() + " wmctrl -i -r " + run.window + " -b add,fullscreen");
  ASSERT_TRUE(WaitFor([&] { return WindowSize(x, run.window) == full; }, 5))
      << "openbox's full screen";
  EXPECT_EQ(WaitForPicture(x, run.window, full, shot, false, 0), 0);
  x.Xdotool("key --window " + run.window + " F11");
  ASSERT_TRUE(WaitFor([&] { return WindowSize(x, run.window) == opened; }, 5))
      << "F11 did not leave it";
  EXPECT_EQ(WaitForPicture(x, run.window, opened, shot, false, 0), 0);
  x.Xdotool("key --window " + run.window + " F11");
  ASSERT_TRUE(WaitFor([&] { return WindowSize(x, run.window) == full; }, 5));
  run.ClickLeave(x, full, false);
}

// Both scalings in full screen, switched with Shift+F11: at 1920 x 1080 the whole scale
// shows 1280 x 960 exactly, the fill covers 1440 x 1080 with sharp pixels (only those on
// an edge mixed, against an area-sampled reference); at 320 x 240 the picture is the mean
// of the pixels it shrinks (text stays readable) in either. A click on "Opuść" is taken
// in the scaling last shown.
TEST(WindowSession, TheWholeAndTheFillScalingAtFullHdAndAtAQuarterOfTheScreen) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sanitizer build: the system's X libraries leak at exit";
#endif
  if (!FullScreenToolsInstalled()) GTEST_SKIP() << kSkipWhy << ", or xwd, xprop, ImageMagick";
  const struct {
    const char* screen;
    const char* scale;  // ZARYSEK_SCALE; after Shift+F11 the other
  } rows[] = {{"1920x1080", "fill"}, {"1920x1080", ""}, {"320x240", "whole"}, {"320x240", "fill"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.screen) + " ZARYSEK_SCALE=" + row.scale);
    XvfbSession x(std::string(row.screen) + "x24");
    if (!x.running()) GTEST_SKIP() << "no Xvfb display could be started";
    const std::pair<int, int> full = ScreenSize(row.screen);
    ClosingDialogRun run(x, row.scale);
    ASSERT_FALSE(run.window.empty()) << "no window";
    const Rgb shot = Screenshot(run.shots() / "screen-001.png");
    x.Xdotool("key --window " + run.window + " F11");
    ASSERT_TRUE(WaitFor([&] { return WindowSize(x, run.window) == full; }, 5));
    x.Xdotool("mousemove " + std::to_string(full.first - 1) + " " +
              std::to_string(full.second - 1));
    bool fill = std::string(row.scale) == "fill";
    for (int press = 0; press < 2; ++press, fill = !fill) {
      SCOPED_TRACE(fill ? "fill" : "whole");
      if (press) x.Xdotool("key --window " + run.window + " shift+F11");
      const Placement p = PlacementIn(full, fill);
      const bool whole = p.width % 640 == 0;
      EXPECT_LE(WaitForPicture(x, run.window, full, shot, fill, whole ? 0 : 1), whole ? 0 : 1);
      if (full.first == 1920 && fill) {
        EXPECT_EQ(p.width, 1440);
        // Sharp: nearly every pixel is the colour of the picture's pixel under its centre.
        const Rgb shown = Capture(x, run.window, full);
        ASSERT_FALSE(shown.pixels.empty());
        int same = 0;
        for (int y = 0; y < 1080; ++y)
          for (int sx = 0; sx < 1440; ++sx)
            same += std::equal(shown.at(240 + sx, y), shown.at(240 + sx, y) + 3,
                               shot.at(sx * 640 / 1440, y * 480 / 1080));
        EXPECT_GT(same, 1440 * 1080 * 95 / 100) << "blurred";
      }
    }
    run.ClickLeave(x, full, !fill);
  }
}

// SDL2, and the sound and X libraries behind it, are loaded only when a window opens: a
// headless run maps none of them (the dynamic loader's own account says which libraries
// it loaded), a window run does.
TEST(WindowSession, SdlIsLoadedOnlyWhenAWindowOpens) {
  const auto loaded = [](const std::map<std::string, std::string>& environment) {
    Drive drive;
    drive.CopyLibrary();
    drive.File("ORVAKONW.INI",
               "[Nazwa programu]\r\nNazwa=ORVAKONWERTER\r\n[Konwersje]\r\nCzyOpusc=1\r\n");
    fs::copy_file(fs::path(ZARYSEK_FIXTURES) / "MONO32.MP2", drive.root() / "MONO32.MP2");
    std::map<std::string, std::string> with = environment;
    with["LD_DEBUG"] = "libs";
    const e2e::RunResult run = drive.Run({.environment = with, .error_apart = true});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(fs::exists(drive.root() / "MONO32.OBW")) << "converted";
    EXPECT_NE(run.error.find("calling init: /lib"), std::string::npos) << "no loader account";
    return run.error;
  };
  const std::string headless = loaded({{"ZARYSEK_VIDEO", "headless"}});
  for (const char* library : {"libSDL2", "libX11", "libasound", "libpulse", "libdbus"})
    EXPECT_EQ(headless.find(library), std::string::npos) << library << " loaded headless";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sanitizer build: the system's X libraries leak at exit";
#endif
  if (!Installed("Xvfb")) GTEST_SKIP() << "Xvfb missing";
  XvfbSession x;
  if (!x.running()) GTEST_SKIP() << "no Xvfb display could be started";
  const std::string window = loaded({{"ZARYSEK_VIDEO", "window"}, {"DISPLAY", x.display()}});
  EXPECT_NE(window.find("libSDL2-2.0.so.0"), std::string::npos) << "the window needs SDL2";
}

}  // namespace
