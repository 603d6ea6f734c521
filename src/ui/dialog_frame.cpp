/*
 * Lays out, opens and fills the dialog windows, and polls for the operator's answer.
 * DialogScreenReady has to hold before LayoutDialog, whose grid placement divides by the cell
 * sizes. The layout then goes to OpenDialogWindow, which leaves the mouse cursor disabled while
 * the icon is drawn, and to DrawDialogTexts, which enables it again and sets the viewport the
 * buttons need. PollOperator works on the shared CurrentEvent and is called in a loop until an
 * answer comes.
 */
#include "ui/dialog_frame.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "host/machine.h"
#include "runtime/library_state.h"
#include "ui/drawing.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/window.h"

namespace ui {

namespace {

constexpr int kHorizontal = 0;
constexpr int kIconSize = 7;

int LineWidth(const base::String255& line) {
  return host::video().TextWidth(line.view()) + 2 * StepX + 50;
}

// LayoutDialog limits the width to the same value, so the two must change together. With maximum x
// 639 and StepX 8 it is 575.
int WidestBox() {
  return host::video().MaxX() - 8 * StepX;
}

bool Fits(std::string_view line) {
  return LineWidth(base::String255(line)) <= WidestBox();
}

// The drive in front of a name: "C:\", "C:" or "\", or nothing.
std::size_t DriveLength(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') return name.size() > 2 && name[2] == '\\' ? 3 : 2;
  return !name.empty() && name[0] == '\\' ? 1 : 0;
}

}  // namespace

// Each step of the loop drops one more directory: "C:\ONE\TWO\F.WAV" is tried as
// "C:\...\TWO\F.WAV", then as "C:\...\F.WAV". The first that fits therefore keeps the most.
base::String255 NameThatFits(const base::String255& line) {
  const std::string_view whole = line.view();
  const std::size_t file = whole.rfind('\\');
  if (Fits(whole) || file == std::string_view::npos) return line;
  constexpr std::string_view kGap = "...";
  // In "C:\F.WAV" the drive's backslash is also the file's. The limit cuts the drive to "C:", so
  // the search below still finds that backslash and tries "C:...\F.WAV".
  const std::size_t drive = std::min(DriveLength(whole), file);
  const std::string_view front = whole.substr(0, drive);
  // The directories nearest the file that still fit, from a backslash on.
  for (std::size_t from = whole.find('\\', drive); from <= file;
       from = whole.find('\\', from + 1)) {
    const std::string shown =
        std::string(front) + std::string(kGap) + std::string(whole.substr(from));
    if (Fits(shown)) return shown;
  }
  // A file name too long even for that: its end.
  std::string_view name = whole.substr(file);
  while (!name.empty() && !Fits(std::string(kGap) + std::string(name))) name.remove_prefix(1);
  // The drive is given up here too, and if no character of the name fits, "..." alone is left.
  return std::string(kGap) + std::string(name);
}

DialogLayout LayoutDialog(const base::String255& text, const base::String255& second_line,
                          int min_width) {
  DialogLayout layout;
  const int w1 = LineWidth(text);
  const int w2 = LineWidth(second_line);
  int width = std::max({w1, w2, min_width});
  width = std::min(width, host::video().MaxX() - 8 * StepX);
  layout.width = static_cast<std::int16_t>(width);
  // Each line is centred by its own width: in a box 150 wide, a line with LineWidth 146 starts at
  // 8 + 2 + 42 = 52.
  layout.textX1 = I16(StepX + static_cast<std::int32_t>((width - w1) / 2.0) + 42);
  layout.textX2 = I16(StepX + static_cast<std::int32_t>((width - w2) / 2.0) + 42);
  layout.twoLines = !second_line.empty();
  CentreOnGrid(layout, width, (layout.twoLines ? 6 : 4) * StepY);
  return layout;
}

// Width 150 at 6.4 a cell gives 23 + 1 = 24 cells and column 38. The division has to stay in
// double: height 48 gives just under 10, so 9 + 1 = 10 cells and row 45, where a single-precision
// quotient would round up to 10 and add a cell.
void CentreOnGrid(DialogLayout& layout, int width, int height) {
  layout.widthCells = I16(static_cast<std::int32_t>(width / static_cast<double>(CellWidth)) + 1);
  layout.column = I16((100 - layout.widthCells) / 2.0);
  layout.heightCells = I16(static_cast<std::int32_t>(height / static_cast<double>(CellHeight)) + 1);
  layout.row = I16((100 - layout.heightCells) / 2.0);
}

std::int16_t CentredButtonX(const DialogLayout& layout) {
  const double cw = CellWidth;
  return I16(static_cast<std::int32_t>(layout.column * cw + (layout.widthCells * cw - 70.0) / 2.0) -
             StepX);
}

void OpenDialogWindow(const DialogLayout& layout, const base::String255& title, int colour) {
  // A one-blank footer gives the window its button strip.
  OpenWindow(layout.column, layout.row, layout.widthCells, layout.heightCells, title, " ",
             kFrameThin, colour, 1);
  // The cursor stays disabled after this function returns; DrawDialogTexts must follow to enable
  // it.
  MouseDisableCursor();
  RaisedPanel(MakeRectWH(5, 3, 27, 27), kWhite, kBlack, kWhite);
  // Filled in the dialog's colour, outlined in the current colour, white.
  host::video().SetFillStyle(host::kSolidFill, colour);
  host::video().FillEllipse(18, 16, 12, 12);
}

// The small font stays set afterwards; DrawDialogTexts puts back the default one, on whose 8-pixel
// advance DrawButton relies.
void DrawIconLetter(std::string_view letter, std::int16_t x, std::int16_t y) {
  host::Video& video = host::video();
  video.SetTextStyle(host::kSmallFont, kHorizontal, kIconSize);
  video.SetColour(kWhite);
  for (int dy = 0; dy <= 1; ++dy)
    for (int dx = 0; dx <= 1; ++dx)
      DrawText(static_cast<std::int16_t>(x + dx), static_cast<std::int16_t>(y + dy), letter);
}

void DrawDialogTexts(const DialogLayout& layout, const base::String255& text,
                     const base::String255& second_line) {
  host::video().SetColour(kWhite);
  host::video().SetTextStyle(host::kDefaultFont, kHorizontal, 1);
  const auto panel_width =
      I16(static_cast<std::int32_t>(layout.widthCells * static_cast<double>(CellWidth)) - 45);
  SunkenPanel(MakeRectWH(38, 3, panel_width, layout.twoLines ? 41 : 27), 7, kBlack, kWhite);
  DrawShadowText(layout.textX1, 12, text);
  if (layout.twoLines)
    DrawShadowText(layout.textX2, static_cast<std::int16_t>(3 * StepY + 4), second_line);
  MouseEnableCursor();
  // This comes last because the panel and texts above use window coordinates, while the buttons
  // use screen coordinates.
  FullScreenViewport();
}

// One line in row 46 at 4.8 a cell gives 220.8 + 36, so y is 256.
std::int16_t DialogButtonRow(const DialogLayout& layout) {
  return I16(layout.row * static_cast<double>(CellHeight) + StepY * (layout.twoLines ? 6.2 : 4.5));
}

bool DialogScreenReady() {
  // The metrics outlive the graphics; whether it is running is the screen's to say.
  return CellWidth > 0 && CellHeight > 0 && GraphicsRunning();
}

void ShowDialogLines(std::string_view title, const base::String255& text,
                     const base::String255& second_line) {
  const bool text_screen = !DialogScreenReady();
  auto show = [text_screen](std::string_view line) {
    if (text_screen)
      host::console().WriteLine(line);
    else
      host::session().Mirror(line);
  };
  base::String255 first(title);
  first += ' ';
  first += text;
  show(first);
  if (!second_line.empty()) show(second_line);
}

Event PollOperator() {
  runtime::IdleHook();
  ClearEvent();
  const bool stopped = host::OperatorStopRaised();
  if (!stopped) PollEvent(PollMode::kWaiting);
  // Only an empty pass becomes Enter, so an event the poll did deliver is still handled after the
  // input has ended.
  if (CurrentEvent.kind == kEventNone && (stopped || host::session().InputEnded())) {
    CurrentEvent.kind = kEventKey;
    CurrentEvent.code = host::kKeyEnter;
  }
  return CurrentEvent;
}

}  // namespace ui
