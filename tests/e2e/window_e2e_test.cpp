// The whole program in a real window on Xvfb, driven by the mouse through xdotool: a
// long conversion is stopped with "Przerwij" and "~Tak", and the WAV that comes out is
// shorter than the whole file but complete. Skipped where Xvfb, xdotool, sox or
// twolame are missing, and in sanitizer builds (the system's X libraries that SDL
// loads leave allocations that LeakSanitizer reports).
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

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
  XvfbSession() : server_("1400x1050x24") {}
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

}  // namespace
