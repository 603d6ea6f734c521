// What the modal boxes (the decision dialog, the error box and the information dialog)
// share: the centred layout of one or two text lines beside an icon, the window with
// its icon square and disc, the text panel, and the poll of an operator who may not be
// there. Sizes are pixels; the real arithmetic uses the stored single-precision cell
// sizes and truncates toward zero.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/short_string.h"
#include "ui/input.h"

namespace ui {

struct DialogLayout {
  std::int16_t width = 0;               // W, pixels
  std::int16_t textX1 = 0, textX2 = 0;  // client x of the two lines
  std::int16_t column = 0, row = 0;     // grid placement, centred on the screen
  std::int16_t widthCells = 0, heightCells = 0;
  bool twoLines = false;
};

// W is the wider line + 2 x StepX + 50, at least min_width, at most maximum x - 8 x StepX.
DialogLayout LayoutDialog(const base::String255& text, const base::String255& second_line,
                          int min_width);
// The line as a box can show it whole: a line that names a file (it holds a backslash)
// and is wider than the widest box keeps its drive and its file name, and the
// directories between them give way, from the front, to "..."; any other line as it is.
base::String255 NameThatFits(const base::String255& line);
// The grid placement centred on the screen: widthCells = trunc(width / CellWidth) + 1,
// column = trunc((100 - widthCells) / 2), and the same for the height and the row.
void CentreOnGrid(DialogLayout& layout, int width, int height);
// Screen x of a 70-pixel button centred under the window.
std::int16_t CentredButtonX(const DialogLayout& layout);
// Opens the window (style 2 with a button strip) and draws the white icon square and
// the disc in the given colour; the caller draws the icon's letter next.
void OpenDialogWindow(const DialogLayout& layout, const base::String255& title, int colour);
// The icon letter in the small stroked font at size 7, white, drawn at (x, y), (x + 1, y),
// (x, y + 1) and (x + 1, y + 1) for a bold look.
void DrawIconLetter(std::string_view letter, std::int16_t x, std::int16_t y);
// Back to white and the default font, the sunken panel with the texts, the cursor
// enabled again and the full-screen viewport for the buttons.
void DrawDialogTexts(const DialogLayout& layout, const base::String255& text,
                     const base::String255& second_line);
// Screen y of the button row.
std::int16_t DialogButtonRow(const DialogLayout& layout);

// The boxes need the graphics screen and its metrics. Without them (before graphics has
// started, after it ended, or on a machine without a screen) they write their lines to the text
// screen instead and take the cautious answer at once, since no operator can see them.
bool DialogScreenReady();
// The box's lines: to the text screen without graphics, else to the terminal mirror.
void ShowDialogLines(std::string_view title, const base::String255& text,
                     const base::String255& second_line);
// One pass of a waiting loop: IdleHook, ClearEvent, a waiting poll. Once standard input
// has ended for good, an empty poll becomes Enter, so that a run without an operator ends;
// after the operator's stop every pass is Enter at once, nothing waits. The event is
// left in CurrentEvent and given back.
Event PollOperator();

}  // namespace ui
