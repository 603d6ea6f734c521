// The message boxes: the error box and the information dialog. Texts are Mazovia; an
// empty second line means one line of text. Each box opens centred over the screen,
// waits for "Opuść" and closes again, giving back the pixels under it, the viewport and
// the colour.
#pragma once

#include <cstdint>

#include "base/short_string.h"

namespace ui {

// The error box: the text with " !" appended, waits for "Opuść". On return LastFileError
// is 0 and CurrentEvent is cleared.
void ShowError(const base::String255& text, const base::String255& second_line);
// The error box with the code's message when the text is empty.
void ShowErrorCode(std::int16_t code, const base::String255& text,
                   const base::String255& second_line);
// The information dialog, waits for "Opuść". On return LastFileError is 0 and
// CurrentEvent is cleared.
void ShowInfo(const base::String255& text, const base::String255& second_line);

// The message for an I/O result code of the file layer or one of the program's own;
// "Przepraszamy, nie ma komentarza" for a code without one.
base::String255 ErrorText(std::int16_t code);

}  // namespace ui
