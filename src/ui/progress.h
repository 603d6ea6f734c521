// The progress window: a line of text, a bar with its percentage, an abort button.
#pragma once

#include <cstdint>

#include "base/short_string.h"

namespace ui {

// The amount that makes 100 %, in the unit that UpdateProgress is then given.
extern float ProgressTotal;

void OpenProgress(const base::String255& text, const base::String255& button_label,
                  std::uint8_t with_bar);
// Redraws the bar only when the whole percentage has grown.
void UpdateProgress(float amount);
// True when the operator asked to stop (Esc, or a click on the abort button).
bool PollAbort();
void CloseProgress();

}  // namespace ui
