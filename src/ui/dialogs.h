// The modal dialogs: the decision dialog, the error box and the information dialog.
// Texts are Mazovia; an empty second line means one line of text.
#pragma once

#include <cstdint>

#include "base/short_string.h"

namespace ui {

// Asks until an answer is chosen; the answer code (6 Tak, 7 Nie, 10 Opuść, 8 Zawsze Tak)
// is left in CurrentEvent.code with CurrentEvent.kind a command. Modes 2, 3, 4.
void AskDecision(const base::String255& text, const base::String255& second_line,
                 std::uint8_t mode);
// The error box: the text with " !" appended, waits for "Opuść". LastFileError is 0 after.
void ShowError(const base::String255& text, const base::String255& second_line);
// The error box with the code's message when the text is empty.
void ShowErrorCode(std::int16_t code, const base::String255& text,
                   const base::String255& second_line);
// The information dialog, waits for "Opuść". LastFileError is 0 after.
void ShowInfo(const base::String255& text, const base::String255& second_line);

}  // namespace ui
