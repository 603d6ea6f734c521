/*
 * Draws push buttons and turns input events into their commands. InitButton has to run first,
 * since the other functions read the fields it fills; PressButton and ReleaseButton then set the
 * pressed flag and redraw. ButtonEvent leaves the button unchanged and gives back an event, which
 * CheckButton stores in the shared CurrentEvent.
 */
#include "ui/button.h"

#include "host/key_codes.h"
#include "host/machine.h"
#include "ui/input.h"

namespace ui {

void InitButton(Button& button, const Rect& rect, const base::String255& label,
                std::int16_t command) {
  button.rect = rect;
  button.label = label;
  button.command = command;
  button.visible = 1;
  button.pressed = 0;
  button.face = kButtonFace;
  const std::size_t tilde = label.view().find('~');
  button.hotkey = 0;
  if (tilde != std::string_view::npos && tilde + 1 < label.size())
    button.hotkey = host::CtrlLetterKeyCode(label[tilde + 1]);
}

// Draws relative to the viewport, while MouseOverButton compares the same rectangle with the mouse
// position, so the full-screen viewport must be set for the two to agree.
void DrawButton(const Button& button) {
  if (!button.visible) return;
  base::String255 text = button.label;
  const std::size_t tilde = text.view().find('~');
  // Once the tilde is erased, its old index is the hotkey letter's: in "A~bc" that is 1, so the
  // underscore goes at x + 8.
  if (tilde != std::string_view::npos) text.Erase(tilde);
  RaisedPanel(button.rect, 7, kBlack, kBlack);
  const Rect r = Grow(button.rect, -1, -1);
  if (button.pressed)
    RaisedPanel(r, 4, kWhite, kBlack);  // pushed in: light below and right
  else
    RaisedPanel(r, button.face, kBlack, kWhite);
  // Half the free space goes before the text: 48 pixels inside and 24 of text put it 12 in, or 13
  // when pressed.
  const std::int32_t dx = r.x2 - r.x1 + 1 - host::video().TextWidth(text.view());
  const std::int32_t dy = r.y2 - r.y1 + 1 - host::video().TextHeight(text.view());
  auto x = static_cast<std::int16_t>(r.x1 + static_cast<std::int32_t>(dx / 2.0) + button.pressed);
  auto y = static_cast<std::int16_t>(r.y1 + static_cast<std::int32_t>(dy / 2.0) + button.pressed);
  DrawShadowTextIn(x, y, text, kWhite);
  // The default font advances 8 pixels a character.
  if (tilde != std::string_view::npos)
    DrawShadowTextIn(static_cast<std::int16_t>(x + tilde * 8), static_cast<std::int16_t>(y + 2),
                     "_", kWhite);
}

void PressButton(Button& button) {
  button.pressed = 1;
  DrawButton(button);
}

void ReleaseButton(Button& button) {
  button.pressed = 0;
  DrawButton(button);
}

bool MouseOverButton(const Button& button) {
  if (!button.visible) return false;
  const MousePosition p = MouseGetPosition();
  return p.x >= button.rect.x1 && p.x <= button.rect.x2 && p.y >= button.rect.y1 &&
         p.y <= button.rect.y2;
}

Event ButtonEvent(const Button& button, const Event& event) {
  if (!button.visible) return event;
  const bool hotkey = event.kind == kEventKey && event.code == button.hotkey;
  const bool click =
      !hotkey && event.kind == kEventMouseDown && MouseOverButton(button) && Mouse.lastButtons == 1;
  if (!hotkey && !click) return event;
  Event command = event;
  command.kind = kEventCommand;
  command.code = static_cast<std::uint16_t>(button.command);
  return command;
}

// Several buttons can be checked in turn: once one fires, the event is a command, which the others
// pass on.
void CheckButton(const Button& button) {
  CurrentEvent = ButtonEvent(button, CurrentEvent);
}

}  // namespace ui
