#include "ui/input.h"

#include "host/machine.h"

namespace ui {

MouseState Mouse;
Event CurrentEvent;

namespace {

// Cursor moved, left pressed and released, right pressed and released; the middle
// button does not raise the flag.
constexpr std::uint16_t kHandlerMask = 0x1F;

// A waiting poll that found nothing rests until input comes, at most this long, so that
// the dialog's loop still turns now and then.
constexpr std::uint32_t kWaitingRestMs = 100;

// Called by the driver at interrupt time: it only raises the flag that the poll reads.
void MouseEventHandler() {
  Mouse.mouseEventFlag = 1;
}

host::MouseDriver* Driver() {
  return Mouse.mousePresent ? host::mouse() : nullptr;
}

}  // namespace

void MouseStartup() {
  host::MouseDriver* driver = host::mouse();
  std::uint16_t buttons = 0;
  Mouse.mousePresent = driver != nullptr && driver->Reset(buttons) != 0 ? 1 : 0;
  if (!Mouse.mousePresent) return;
  driver->Reset(buttons);
  Mouse.buttonCount = static_cast<std::uint8_t>(buttons);
  Mouse.lastButtons = 0;
  const MousePosition position = MouseGetPosition();
  Mouse.lastX = position.x;
  Mouse.lastY = position.y;
  std::int16_t dx = 0, dy = 0;
  driver->ReadMotionCounters(dx, dy);  // read only to zero them
  Mouse.savedDriverState.assign(driver->StateBufferSize(), 0);
  driver->SaveState(Mouse.savedDriverState.data());
  driver->SetEventHandler(kHandlerMask, MouseEventHandler);
  MouseEnableCursor();
}

void MouseShutdown() {
  host::MouseDriver* driver = Driver();
  if (!driver) return;
  driver->SetEventHandler(0, MouseEventHandler);
  driver->RestoreState(Mouse.savedDriverState.data());
  Mouse.savedDriverState.clear();
  Mouse.savedDriverState.shrink_to_fit();
}

void MouseShowCursor() {
  host::MouseDriver* driver = Driver();
  if (!driver || Mouse.cursorShown || !Mouse.cursorEnabled) return;
  driver->ShowCursor();
  Mouse.cursorShown = 1;
}

void MouseHideCursor() {
  host::MouseDriver* driver = Driver();
  if (!driver || !Mouse.cursorShown) return;
  driver->HideCursor();
  Mouse.cursorShown = 0;
}

void MouseEnableCursor() {
  Mouse.cursorEnabled = 1;
  MouseShowCursor();
}

void MouseDisableCursor() {
  Mouse.cursorEnabled = 0;
  MouseHideCursor();
}

MousePosition MouseGetPosition() {
  host::MouseDriver* driver = Driver();
  if (!driver) return {};
  const host::MouseStatus status = driver->PositionAndButtons();
  return {status.x, status.y};
}

std::uint8_t MouseGetButtons() {
  host::MouseDriver* driver = Driver();
  return driver ? driver->PositionAndButtons().buttons : 0;
}

void PollMouseEvent(Event& event) {
  event.kind = kEventNone;
  if (!Mouse.mousePresent || !Mouse.mouseEventFlag) return;
  const std::uint8_t buttons = MouseGetButtons();
  const MousePosition position = MouseGetPosition();
  if (position.x != Mouse.lastX || position.y != Mouse.lastY) {
    event.kind = kEventMouseMoved;
    event.x = position.x;
    event.y = position.y;
    Mouse.lastX = position.x;
    Mouse.lastY = position.y;
  }
  if (buttons != Mouse.lastButtons) {
    event.kind = buttons != 0 ? kEventMouseDown : kEventMouseUp;
    event.x = position.x;
    event.y = position.y;
    event.code = buttons;
    Mouse.lastButtons = buttons;
  }
  // Cleared last: an event that comes after the reads raises it again.
  Mouse.mouseEventFlag = 0;
}

void PollKeyEvent(Event& event) {
  event.kind = kEventNone;
  if (!host::keyboard().KeyAvailable()) return;
  event.kind = kEventKey;
  event.code = host::keyboard().ReadKey();
}

void PollEvent(PollMode mode) {
  host::session().Pump();
  PollMouseEvent(CurrentEvent);
  if (CurrentEvent.kind == kEventNone) PollKeyEvent(CurrentEvent);
  if (mode == PollMode::kWaiting && CurrentEvent.kind == kEventNone)
    host::keyboard().WaitForInput(kWaitingRestMs);
}

void ClearEvent() {
  CurrentEvent.kind = kEventNone;
  CurrentEvent.code = 0;
}

bool EventInRect(const Event& event, const Rect& rect) {
  return event.x >= rect.x1 && event.x <= rect.x2 && event.y >= rect.y1 && event.y <= rect.y2;
}

bool EventInRect(const Rect& rect) {
  return EventInRect(CurrentEvent, rect);
}

}  // namespace ui
