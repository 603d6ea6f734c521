// The window session: an SDL2 window that shows the framebuffer scaled to fit, and the
// keyboard, mouse and speaker state that its events feed. One instance is shared by
// the Linux Video (as its Presenter), Keyboard, MouseDriver and Speaker.
//
// The window may be resized, maximised or put in full screen (F11, Alt+Enter; with a
// window manager it is asked to, without one the window itself covers the screen, and a
// full screen the window manager set is left by the same key). The 640 x 480 picture
// keeps its shape, centred with black borders, at the largest whole scale that fits
// (Scaling::kWhole), or filling the window's height or width (Scaling::kFill: the pixels
// stay sharp, only those on an edge between two are mixed of both); Shift+F11 switches
// between the two. Smaller than 640 x 480 it is shrunk by area averaging, so that text
// stays readable. The mouse is mapped back through the same fit.
//
// Closing the window is the operator's stop (host::RaiseOperatorStop): the window goes
// away and from then on the keyboard is exhausted; the program ends the file it is
// converting and then ends normally.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "host/emulation/framebuffer.h"
#include "host/mouse.h"

namespace host {

enum class Scaling : std::uint8_t { kWhole, kFill };

// Where the picture lies in a window (or drawing area) of that size.
struct PictureFit {
  int x = 0, y = 0;
  int width = kScreenWidth, height = kScreenHeight;
};
PictureFit FitPicture(int window_width, int window_height, Scaling scaling = Scaling::kWhole);

// Area sampling along one axis of `source` pixels shown as `shown`: for each shown pixel
// the source pixels it covers and how much of it each covers (the weights add up to 1).
struct AreaTaps {
  std::vector<int>
      first;  // per shown pixel, its first tap in `source`/`weight`; one more at the end
  std::vector<int> source;
  std::vector<float> weight;
};
AreaTaps AreaTapsFor(int source, int shown);
// The picture pixel under a window point, clamped to the picture.
void WindowToPicture(const PictureFit& fit, int window_x, int window_y, std::int16_t& x,
                     std::int16_t& y);

struct SdlWindowState;  // SDL objects, kept out of this header

class SdlWindow final : public Presenter {
 public:
  explicit SdlWindow(Scaling scaling = Scaling::kWhole);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  bool Open() override;
  void Close() override;
  bool ServeEvents() override;
  void Present(const Framebuffer& screen) override;

  // Takes the window's pending events into the state below without presenting; at most
  // every few milliseconds, so that polls in a tight loop cost next to nothing.
  void PollEvents();
  // Rests until an event comes, at most `ms`, and takes it and the ones after it.
  void WaitEvents(std::uint32_t ms);
  bool IsOpen() const;
  bool ClosedByOperator() const { return closed_by_operator_; }

  // Keyboard: codes from key events, in order.
  bool KeyWaiting() const { return !keys_.empty(); }
  std::uint16_t TakeKey();  // 0 when none waits

  // The mouse driver's function 0x03. A press is reported at least once, also when its
  // release came before anyone asked, so that a quick click is one click.
  MouseStatus ReadMouse();
  // The motion counters since the last take.
  struct Motion {
    std::int32_t dx = 0, dy = 0;
  };
  Motion TakeMotion() { return std::exchange(motion_, Motion{}); }
  // What the mouse driver sets: the event handler with its mask, and the cursor level
  // (shown at 0, as the driver counts show and hide calls). A new level redraws the
  // picture.
  struct DriverState {
    MouseEventHandler handler = nullptr;
    std::uint16_t event_mask = 0;
    int cursor_level = -1;
  };
  const DriverState& driver_state() const { return driver_; }
  void SetDriverState(const DriverState& state);

  // Speaker: a square wave of this frequency while not 0.
  void Tone(std::uint16_t hertz);

 private:
  void Handle(const void* sdl_event);
  void TakePendingEvents();
  void OnMouseAt(int window_x, int window_y);
  void OnMouseButton(std::uint8_t bit, bool down);
  void ToggleFullScreen();
  void ToggleScaling();
  PictureFit Fit(int width, int height) const;
  void Notify(std::uint16_t events);

  std::unique_ptr<SdlWindowState> state_;
  bool closed_by_operator_ = false;
  std::deque<std::uint16_t> keys_;
  Motion motion_;
  DriverState driver_;
  bool cursor_changed_ = false;
  MouseStatus mouse_;                 // in picture pixels
  std::uint8_t latched_ = 0;          // pressed since the last ReadMouse
  std::uint16_t pending_notify_ = 0;  // releases hidden by the latch, told at the next poll
  std::chrono::steady_clock::time_point last_poll_{};
};

}  // namespace host
