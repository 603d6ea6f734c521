// The window session: an SDL2 window that shows the framebuffer at an integer scale,
// and the keyboard, mouse and speaker state that its events feed. One instance is
// shared by the Linux Video (as its Presenter), Keyboard, MouseDriver and Speaker.
//
// Closing the window is the operator's abort request: one Esc is queued (the progress
// window takes it as "stop"), the window goes away and from then on the keyboard is
// exhausted, so every dialog that waits takes Enter and the run ends on its own with
// every file completed.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "host/emulation/framebuffer.h"
#include "host/mouse.h"

namespace host {

struct SdlWindowState;  // SDL objects, kept out of this header

class SdlWindow : public Presenter {
 public:
  SdlWindow();
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  bool Open() override;
  void Close() override;
  bool ServeEvents() override;
  void Present(const Framebuffer& screen) override;

  // Takes the window's pending events into the state below without presenting.
  void PollEvents();
  bool IsOpen() const;
  bool ClosedByOperator() const { return closed_by_operator_; }

  // Keyboard: codes from key events, in order.
  std::deque<std::uint16_t> keys;

  // Mouse driver state, in framebuffer pixels.
  MouseStatus mouse;
  std::int32_t motion_x = 0, motion_y = 0;  // since the last read of the counters
  std::uint16_t event_mask = 0;
  MouseEventHandler handler = nullptr;
  int cursor_level = -1;  // shown at 0, as the driver counts show and hide calls
  bool cursor_changed = false;

  // Speaker: a square wave of this frequency while not 0.
  void Tone(std::uint16_t hertz);

 private:
  void OnMouseButton(std::uint8_t bit, bool down);
  void Notify(std::uint16_t events);

  SdlWindowState* state_;
  bool closed_by_operator_ = false;
  std::vector<std::uint8_t> rgb_;
};

}  // namespace host
