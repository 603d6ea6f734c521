// Buttons: a rectangle, a label whose tilde marks the hotkey letter (Ctrl + that
// letter fires the button), a command code, and a pressed look.
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "ui/drawing.h"
#include "ui/input.h"

namespace ui {

struct Button {
  Rect rect;                    // outer rectangle, screen coordinates
  base::ShortString<11> label;  // tilde included
  std::uint16_t hotkey = 0;     // keyboard code of Ctrl + letter; 0 without a hotkey
  std::int16_t command = 0;     // delivered when the button fires
  std::uint8_t visible = 0;     // 0: neither drawn nor fired
  std::uint8_t pressed = 0;
  std::int16_t face = 0;  // face colour at rest
};

inline constexpr std::int16_t kButtonFace = 5;

// The command of the button that leaves a dialog or a window ("Opuść", "Przerwij"), and the
// answer it gives.
inline constexpr std::uint16_t kLeaveCommand = 10;

// Fills every field (the hotkey: Ctrl with the letter after the label's ~, as passed, before
// it is cut); draws nothing.
void InitButton(Button& button, const Rect& rect, const base::String255& label,
                std::int16_t command);
void DrawButton(const Button& button);
void PressButton(Button& button);
void ReleaseButton(Button& button);
// Visible, and the driver's position at this moment lies inside the rectangle.
bool MouseOverButton(const Button& button);
// What the button makes of an event: a command event with the button's command for its
// hotkey, or for a mouse-down with the left button alone over the button (where the
// driver has the cursor now); any other event as it is.
Event ButtonEvent(const Button& button, const Event& event);
// CurrentEvent through ButtonEvent.
void CheckButton(const Button& button);

}  // namespace ui
