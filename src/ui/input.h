// Mouse and keyboard input: the mouse driver (interrupt 0x33) and the BIOS keyboard,
// the cursor's visibility, and the one current event that the dialogs poll for.
// There is no queue: each poll puts at most one new event into CurrentEvent.
#pragma once

#include <cstdint>
#include <vector>

#include "host/key_codes.h"
#include "ui/rect.h"

namespace ui {

struct MouseState {
  std::uint8_t mousePresent = 0;    // a driver answered at MouseStartup
  std::uint8_t buttonCount = 0;     // 0 without a mouse
  std::uint8_t cursorShown = 0;     // shown through MouseShowCursor at this moment
  std::uint8_t cursorEnabled = 0;   // showing is allowed
  std::uint8_t mouseEventFlag = 0;  // raised by the event handler, cleared by the poll
  std::uint8_t lastButtons = 0;     // bit 0 left, bit 1 right, bit 2 middle
  std::int16_t lastX = 0, lastY = 0;
  std::vector<std::uint8_t> savedDriverState;  // the driver's state before the program
};
extern MouseState Mouse;

// Event kinds.
inline constexpr std::uint16_t kEventNone = 0;
inline constexpr std::uint16_t kEventMouseDown = 1;
inline constexpr std::uint16_t kEventMouseUp = 2;
inline constexpr std::uint16_t kEventMouseMoved = 4;
inline constexpr std::uint16_t kEventKey = 16;
inline constexpr std::uint16_t kEventCommand = 256;

struct Event {
  std::uint16_t kind = kEventNone;
  // Key: the keyboard code; command: the command code; mouse down or up: the button
  // state after the change; mouse moved: left as it was.
  std::uint16_t code = 0;
  std::int16_t x = 0, y = 0;  // position of a mouse event, screen pixels
};
extern Event CurrentEvent;

// Detects the mouse, saves the driver's state, installs the event handler and shows
// the cursor. Without a driver every mouse operation below does nothing.
void MouseStartup();
// Removes the event handler and gives the driver its saved state back.
void MouseShutdown();

void MouseShowCursor();     // when enabled and not shown
void MouseHideCursor();     // when shown
void MouseEnableCursor();   // then shows it
void MouseDisableCursor();  // then hides it

struct MousePosition {
  std::int16_t x = 0, y = 0;
};
MousePosition MouseGetPosition();  // read from the driver now; (0, 0) without one
std::uint8_t MouseGetButtons();    // read from the driver now; 0 without one

// A button change wins over a move seen in the same poll. Kind 0 when nothing changed.
void PollMouseEvent(Event& event);
// One key from the BIOS buffer, or kind 0.
void PollKeyEvent(Event& event);

// How a poll may spend the time when it finds nothing. A dialog that waits for the
// operator lets the host rest until input comes (at most a tenth of a second); the
// conversion loop must never be held up.
enum class PollMode : std::uint8_t { kBusy, kWaiting };

// Lets the host serve its window, then fills CurrentEvent: the mouse first, the
// keyboard only when the mouse had nothing.
void PollEvent(PollMode mode = PollMode::kBusy);
// Kind and code to 0; the position stays.
void ClearEvent();
// CurrentEvent's position lies in the rectangle, edges included; the kind is not looked at.
bool EventInRect(const Rect& rect);
// The same for any event.
bool EventInRect(const Event& event, const Rect& rect);

}  // namespace ui
