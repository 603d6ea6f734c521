#include "ui/progress.h"

#include <algorithm>

#include "base/text.h"
#include "host/machine.h"
#include "ui/dialog_frame.h"
#include "ui/input.h"
#include "ui/window.h"

namespace ui {

float ProgressTotal = 0;
Button AbortButton;

namespace {

ProgressState Shown;

}  // namespace

const ProgressState& ProgressShown() {
  return Shown;
}

void ResetProgress() {
  Shown = {};
}

namespace {

constexpr int kMinimumWidth = 170;
constexpr int kGreen = 2;
constexpr std::int16_t kBarHeight = 18;
constexpr std::int16_t kButtonWidth = 70;

// "  7 %", " 42 %", "100 %".
base::String255 PercentText(std::int32_t percent) {
  return base::String255(base::NumberText(percent, 3)) + " %";
}

// Centred on the bar, in the current colour (white while the window is open).
void DrawPercent(std::int32_t percent) {
  const base::String255 text = PercentText(percent);
  const int half_text = static_cast<std::int32_t>(host::video().TextWidth(text.view()) / 2.0);
  const int x = Shown.barRect.x1 +
                static_cast<std::int32_t>((Shown.barRect.x2 - Shown.barRect.x1) / 2.0) - half_text;
  DrawShadowText(static_cast<std::int16_t>(x), static_cast<std::int16_t>(Shown.barRect.y1 + 5),
                 text);
}

void DrawBar(const DialogLayout& cells, int bar_width) {
  const double cw = CellWidth, ch = CellHeight;
  Shown.barRect = MakeRectWH(I16(cells.column * cw), I16(cells.row * ch + StepY * 2.5),
                             static_cast<std::int16_t>(bar_width), kBarHeight);
  SunkenPanel(Shown.barRect, kBlack, kBlack, kWhite);
  DrawPercent(0);
}

void DrawAbortButton(const DialogLayout& cells, const base::String255& label, bool with_bar) {
  const double ch = CellHeight;
  const std::int16_t x = CentredButtonX(cells);
  const auto y = I16(cells.row * ch + 4 * StepY + (with_bar ? 3 * StepY : 0));
  InitButton(AbortButton, MakeRectWH(x, y, kButtonWidth, 20), label, kLeaveCommand);
  ReleaseButton(AbortButton);
}

// A line for the terminal mirror at every tenth reached.
void MirrorPercent(std::int32_t percent) {
  if (percent / 10 > Shown.percentShown / 10) host::session().Mirror(PercentText(percent));
}

}  // namespace

void OpenProgress(const base::String255& text, const base::String255& button_label,
                  std::uint8_t with_bar) {
  ShowDialogLines("Stan pracy:", text, "");
  if (!DialogScreenReady()) return;
  const int text_width = host::video().TextWidth(text.view()) + 2 * StepX;
  const int width = std::min(std::max(text_width, kMinimumWidth), host::video().MaxX() - 8 * StepX);
  const int height = 3 * StepY + (with_bar ? 3 * StepY : 0);
  DialogLayout cells;
  CentreOnGrid(cells, width, height);

  // The label doubles as the footer: a non-empty one gives the window its button strip.
  OpenWindow(cells.column, cells.row, cells.widthCells, cells.heightCells,
             " Stan pracy: ", button_label, kFrameSunken, kGreen, 1);
  // Left of the client area for a text wider than the window; the viewport clips it.
  const auto text_x =
      static_cast<std::int16_t>(StepX + static_cast<std::int32_t>((width - text_width) / 2.0));
  DrawShadowText(text_x, StepY, text);
  FullScreenViewport();
  Shown.hasBar = with_bar ? 1 : 0;
  if (Shown.hasBar) DrawBar(cells, width - 2 * StepX);
  AbortButton = Button{};  // no button: nothing to hit
  if (!button_label.empty()) DrawAbortButton(cells, button_label, Shown.hasBar);
  Shown.percentShown = 0;
  Shown.progressOpen = 1;
}

void UpdateProgress(float amount) {
  if (Shown.progressOpen) host::session().Pump();  // long work shows itself, the window is served
  std::int32_t percent = 0;
  if (ProgressTotal > 0) {
    // Multiplied first, divided second; clamped before the conversion so that no
    // amount can overflow it.
    const double exact = 100.0 * amount / ProgressTotal;
    percent = exact > 100.0 ? 100 : exact >= 0.0 ? static_cast<std::int32_t>(exact) : 0;
  }
  if (percent <= Shown.percentShown || !Shown.progressOpen || !Shown.hasBar) return;
  const std::int32_t fill =
      static_cast<std::int32_t>((Shown.barRect.x2 - Shown.barRect.x1) * percent / 100.0);
  const auto split = static_cast<std::int16_t>(Shown.barRect.x1 + fill);
  FillBox(MakeRect(split, static_cast<std::int16_t>(Shown.barRect.y1 + 1),
                   static_cast<std::int16_t>(Shown.barRect.x2 - 1),
                   static_cast<std::int16_t>(Shown.barRect.y2 - 1)),
          kBlack);
  RaisedPanel(MakeRect(Shown.barRect.x1, Shown.barRect.y1, split, Shown.barRect.y2), kWindowSurface,
              kBlack, kWhite);
  DrawPercent(percent);
  MirrorPercent(percent);
  Shown.percentShown = percent;
}

bool PollAbort() {
  if (!Shown.progressOpen) return false;
  PollEvent(PollMode::kBusy);
  const bool asked = (CurrentEvent.kind == kEventKey && CurrentEvent.code == host::kKeyEscape) ||
                     (CurrentEvent.kind == kEventMouseDown && AbortButton.visible &&
                      EventInRect(AbortButton.rect));
  if (asked) PressButton(AbortButton);  // pressed while the question is up
  ClearEvent();
  return asked;
}

void CloseProgress() {
  if (Shown.progressOpen) {
    host::session().PresentNow();  // the last state is seen
    CloseWindow();
  }
  Shown.progressOpen = 0;
}

}  // namespace ui
