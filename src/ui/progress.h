// The progress window " Stan pracy: ": a line of text, a bar with its percentage written
// over it, and an abort button. It never blocks; the decision dialog may open over it.
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "ui/button.h"
#include "ui/drawing.h"

namespace ui {

// The progress state, one for the one progress window.
// The amount that makes 100 %, in the unit that UpdateProgress is then given.
extern float ProgressTotal;
// What the window shows, kept from call to call; written by the routines below alone.
struct ProgressState {
  std::uint8_t progressOpen = 0;  // the window is open
  std::uint8_t hasBar = 0;        // opened with a bar
  std::int32_t percentShown = 0;  // written on the bar last; 0 when the window opens
  Rect barRect;                   // screen coordinates
};
const ProgressState& ProgressShown();
// Closed, as in a fresh process (ResetState).
void ResetProgress();
// The abort button (command 10); the batch redraws it at rest with ReleaseButton after
// the operator declined to abort.
extern Button AbortButton;

// Opens and draws the window; a non-empty label gives it the button with that label.
// Without the graphics screen it only writes the text to the console.
void OpenProgress(const base::String255& text, const base::String255& button_label,
                  std::uint8_t with_bar);
// Redraws the bar only when the whole percentage has grown, so at most 100 times.
void UpdateProgress(float amount);
// True when the operator asked to stop since the last call: Esc, or a press of any mouse
// button on the abort button, which is then drawn pressed. Never waits; false while no
// window is open.
bool PollAbort();
// Closes the window if it is open.
void CloseProgress();

}  // namespace ui
