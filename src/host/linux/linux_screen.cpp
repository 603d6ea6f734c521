// The screen side of the Linux machine. ZARYSEK_VIDEO picks the presentation: "window"
// (an SDL2 window; failing to open it fails the graphics start), "headless" (the
// framebuffer only), unset: a window when a display is named and it opens, else
// headless. ZARYSEK_SCALE picks the window's scaling. Only a session that may have a window has a
// mouse driver; its reset answers "no mouse" when the window did not open.
//
// Pump contract: the program's input polls and progress updates call Session::Pump, which
// serves the window's events (at most every few milliseconds) and shows the picture at
// most about sixty times a second, only after a change. Pump never sleeps, so the
// decoding loop may poll as often as it likes; a dialog that waits rests in
// Keyboard::WaitForInput until the window or the terminal has something.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "host/emulation/framebuffer.h"
#include "host/emulation/xms_memory.h"
#include "host/linux/linux_console.h"
#include "host/linux/linux_machine.h"
#include "host/linux/sdl_window.h"
#include "host/linux/terminal_keys.h"
#include "host/machine.h"
#include "host/threads.h"

namespace host {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

Presentation ChosenPresentation() {
  const std::string video = Environment("ZARYSEK_VIDEO");
  if (video == "window") return Presentation::kWindow;
  if (video == "headless") return Presentation::kHeadless;
  if (!video.empty()) {
    std::fprintf(stderr, "zarysek: ZARYSEK_VIDEO=%s is neither window nor headless\n",
                 video.c_str());
  }
  const bool display = !Environment("DISPLAY").empty() || !Environment("WAYLAND_DISPLAY").empty();
  return display ? Presentation::kWindowIfPossible : Presentation::kHeadless;
}

// How the window scales the picture: ZARYSEK_SCALE=whole (the default) or fill.
Scaling ChosenScaling() {
  const std::string scale = Environment("ZARYSEK_SCALE");
  if (scale == "fill") return Scaling::kFill;
  if (!scale.empty() && scale != "whole")
    std::fprintf(stderr, "zarysek: ZARYSEK_SCALE=%s is neither whole nor fill\n", scale.c_str());
  return Scaling::kWhole;
}

// A count from the environment: decimal digits from `least` to `most`; `fallback` when
// the variable is unset or empty, and when it holds anything else, which is said on
// standard error with what it should be.
unsigned long EnvironmentCount(const char* name, unsigned long least, unsigned long most,
                               unsigned long fallback, const std::string& wanted) {
  const std::string text = Environment(name);
  if (text.empty()) return fallback;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  if (*end != '\0' || !std::isdigit(static_cast<unsigned char>(text[0])) || value < least ||
      value > most) {
    std::fprintf(stderr, "zarysek: %s=%s is not %s\n", name, text.c_str(), wanted.c_str());
    return fallback;
  }
  return value;
}

// Kilobytes of extended memory: ZARYSEK_XMS_KB, 0 for no driver.
std::uint32_t XmsKilobytes() {
  return static_cast<std::uint32_t>(EnvironmentCount("ZARYSEK_XMS_KB", 0, 4UL * 1024 * 1024,
                                                     kDefaultXmsKilobytes, "a size in kilobytes"));
}

// The loudness meter's threads: ZARYSEK_LOUDNESS_THREADS, 1 to 6 (1: one thread beside
// the decoding, the least processor time, for runs that share the machine's cores).
unsigned LoudnessThreads() {
  return static_cast<unsigned>(EnvironmentCount("ZARYSEK_LOUDNESS_THREADS", 1, kMostMeterThreads,
                                                kMostMeterThreads,
                                                "from 1 to " + std::to_string(kMostMeterThreads)));
}

class LinuxVectors : public Vectors {
 public:
  const std::uint8_t* GlyphTable() const override { return table_; }
  void SetGlyphTable(const std::uint8_t* table) override { table_ = table; }

 private:
  const std::uint8_t* table_ = nullptr;
};

// Standard input for the keys, or none when ZARYSEK_KEYS=none: a program run in a
// `while read` loop must not eat the loop's lines.
int KeysDescriptor() {
  const std::string keys = Environment("ZARYSEK_KEYS");
  if (keys == "none") return -1;
  if (!keys.empty())
    std::fprintf(stderr, "zarysek: ZARYSEK_KEYS=%s is not none; keys come from standard input\n",
                 keys.c_str());
  return STDIN_FILENO;
}

// Keys from the window while there is (or was) one, else from the terminal.
class LinuxKeyboard : public Keyboard {
 public:
  explicit LinuxKeyboard(std::shared_ptr<SdlWindow> window)
      : window_(std::move(window)), terminal_(KeysDescriptor()) {}
  bool KeyAvailable() override {
    if (!FromWindow()) return terminal_.Available();
    window_->PollEvents();
    return window_->KeyWaiting();
  }
  std::uint16_t ReadKey() override {
    if (!FromWindow()) return terminal_.Read();
    return window_->TakeKey();
  }
  bool InputEnded() {
    if (!FromWindow()) return terminal_.Ended();
    return window_->ClosedByOperator() && !window_->KeyWaiting();
  }
  void WaitForInput(std::uint32_t ms) override {
    if (!FromWindow())
      terminal_.Wait(ms);
    else
      window_->WaitEvents(ms);
  }

 private:
  bool FromWindow() const { return window_ && (window_->IsOpen() || window_->ClosedByOperator()); }
  std::shared_ptr<SdlWindow> window_;
  TerminalKeys terminal_;
};

class SdlMouse : public MouseDriver {
 public:
  explicit SdlMouse(std::shared_ptr<SdlWindow> window) : window_(std::move(window)) {}
  std::uint16_t Reset(std::uint16_t& buttons) override {
    if (!window_->IsOpen()) return 0;
    window_->SetDriverState({});
    buttons = 3;
    return 0xFFFF;
  }
  void ShowCursor() override {
    SdlWindow::DriverState state = window_->driver_state();
    if (state.cursor_level < 0) ++state.cursor_level;
    window_->SetDriverState(state);
  }
  void HideCursor() override {
    SdlWindow::DriverState state = window_->driver_state();
    --state.cursor_level;
    window_->SetDriverState(state);
  }
  MouseStatus PositionAndButtons() override { return window_->ReadMouse(); }
  void ReadMotionCounters(std::int16_t& dx, std::int16_t& dy) override {
    const SdlWindow::Motion motion = window_->TakeMotion();
    dx = static_cast<std::int16_t>(motion.dx);
    dy = static_cast<std::int16_t>(motion.dy);
  }
  void SetEventHandler(std::uint16_t mask, MouseEventHandler handler) override {
    SdlWindow::DriverState state = window_->driver_state();
    state.event_mask = mask;
    state.handler = mask ? handler : nullptr;
    window_->SetDriverState(state);
  }
  // The state saved and restored: the handler, its mask and the cursor level.
  std::uint16_t StateBufferSize() override { return sizeof(SdlWindow::DriverState); }
  void SaveState(std::uint8_t* buffer) override {
    const SdlWindow::DriverState& state = window_->driver_state();
    std::memcpy(buffer, &state, sizeof state);
  }
  void RestoreState(const std::uint8_t* buffer) override {
    SdlWindow::DriverState state;
    std::memcpy(&state, buffer, sizeof state);
    window_->SetDriverState(state);
  }

 private:
  std::shared_ptr<SdlWindow> window_;
};

// A window session sounds the tone; headless stays silent, the caller's delays keep
// the timing either way.
class LinuxSpeaker : public Speaker {
 public:
  explicit LinuxSpeaker(std::shared_ptr<SdlWindow> window) : window_(std::move(window)) {}
  void Sound(std::uint16_t hertz) override {
    if (window_) window_->Tone(hertz);
  }
  void NoSound() override {
    if (window_) window_->Tone(0);
  }

 private:
  std::shared_ptr<SdlWindow> window_;
};

// A presenter the framebuffer owns, sharing the one window with the other services.
class SharedPresenter : public Presenter {
 public:
  explicit SharedPresenter(std::shared_ptr<SdlWindow> window) : window_(std::move(window)) {}
  bool Open() override { return window_->Open(); }
  void Close() override { window_->Close(); }
  bool ServeEvents() override { return window_->ServeEvents(); }
  void Present(const Framebuffer& screen) override { window_->Present(screen); }

 private:
  std::shared_ptr<SdlWindow> window_;
};

// The picture of the framebuffer, the mirror when it is wanted, the keyboard's end.
class LinuxSession : public Session {
 public:
  LinuxSession(Framebuffer* screen, LinuxKeyboard* keyboard)
      : screen_(screen), keyboard_(keyboard), mirror_(MirrorWanted(MirrorEnvironmentOfProcess())) {}
  bool ScreenShown() const override { return screen_->Started(); }
  int Pixel(int x, int y) const override { return screen_->Pixel(x, y); }
  void Pump() override { screen_->Pump(); }
  void PresentNow() override { screen_->PresentNow(); }
  void Screenshot() override { screen_->Screenshot(); }
  void Mirror(std::string_view mazovia) override {
    if (mirror_) WriteMirrorLine(mazovia);
  }
  bool InputEnded() override { return keyboard_->InputEnded(); }

 private:
  Framebuffer* screen_;
  LinuxKeyboard* keyboard_;
  bool mirror_;
};

std::string ScreenshotDirectory() {
  std::string dir = Environment("ZARYSEK_SCREENSHOTS");
  if (!dir.empty()) mkdir(dir.c_str(), 0777);  // an existing one is fine
  return dir;
}

}  // namespace

void AddLinuxScreenServices(Machine& machine) {
  const Presentation presentation = ChosenPresentation();
  std::shared_ptr<SdlWindow> window;
  if (presentation != Presentation::kHeadless)
    window = std::make_shared<SdlWindow>(ChosenScaling());
  auto vectors = std::make_unique<LinuxVectors>();
  auto screen = std::make_unique<Framebuffer>(
      vectors.get(), ScreenshotDirectory(),
      window ? std::make_unique<SharedPresenter>(window) : nullptr, presentation);
  auto keyboard = std::make_unique<LinuxKeyboard>(window);
  machine.session = std::make_unique<LinuxSession>(screen.get(), keyboard.get());
  machine.video = std::move(screen);
  machine.vectors = std::move(vectors);
  machine.keyboard = std::move(keyboard);
  machine.mouse = window ? std::make_unique<SdlMouse>(window) : nullptr;
  const std::uint32_t xms_kb = XmsKilobytes();
  machine.xms = xms_kb ? std::make_unique<XmsMemory>(xms_kb) : nullptr;
  machine.speaker = std::make_unique<LinuxSpeaker>(window);
  SetMeterThreads(LoudnessThreads());
}

}  // namespace host
