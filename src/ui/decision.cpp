// The decision dialog: " Decyzja: ", a blue question mark, two to four answer buttons.
#include <array>

#include "base/mazovia.h"
#include "host/machine.h"
#include "ui/button.h"
#include "ui/decision.h"
#include "ui/dialog_frame.h"
#include "ui/input.h"
#include "ui/window.h"

namespace ui {

namespace {

constexpr int kBlue = 1;
constexpr int kButtonHeight = 20;

struct Answer {
  base::String255 label;
  std::int16_t code;
  std::int16_t width;
};

// In testing order; a mode of n shows the first n.
const std::array<Answer, 4>& Answers() {
  static const std::array<Answer, 4> answers{{{"~Tak", kAnswerYes, 50},
                                              {"~Nie", kAnswerNo, 50},
                                              {base::Mz("Opuść"), kAnswerLeave, 50},
                                              {"~Zawsze Tak", kAnswerAlwaysYes, 100}}};
  return answers;
}

// Each button's x from the centre of the row, per mode 2, 3, 4. In mode 4 "~Zawsze Tak"
// stands leftmost although it is tested last.
constexpr std::int16_t kButtonOffsets[3][4] = {{-60, 10}, {-90, -25, 40}, {-32, 33, 97, -147}};
constexpr int kMinimumWidth[3] = {150, 200, 320};

// Without "Opuść", Esc answers "~Nie".
std::uint16_t EscAnswer(std::uint8_t mode) {
  return mode == 2 ? kAnswerNo : kAnswerLeave;
}

bool IsAnswer(std::uint16_t code) {
  return code == kAnswerYes || code == kAnswerNo || code == kAnswerAlwaysYes ||
         code == kAnswerLeave;
}

void DrawQuestionMark() {
  DrawIconLetter("?", 14, 2);
  host::Video& video = host::video();
  video.SetColour(kWhite);
  video.Line(18, 23, 19, 23);
  video.Line(18, 24, 19, 24);
  video.SetColour(kBlue);  // keeps the dot apart from the stroke
  video.Line(18, 21, 19, 21);
}

void MakeButtons(const DialogLayout& layout, std::uint8_t mode, std::array<Button, 4>& buttons) {
  const double cw = CellWidth;
  const int cx =
      static_cast<std::int32_t>(layout.column * cw + layout.widthCells * cw / 2.0) - StepX;
  const std::int16_t y = DialogButtonRow(layout);
  for (int i = 0; i < mode; ++i) {
    const Answer& answer = Answers()[i];
    const auto x = static_cast<std::int16_t>(cx + kButtonOffsets[mode - 2][i]);
    InitButton(buttons[i], MakeRectWH(x, y, answer.width, kButtonHeight), answer.label,
               answer.code);
  }
}

void WaitForAnswer(const std::array<Button, 4>& buttons, std::uint8_t mode) {
  for (;;) {
    PollOperator();
    for (int i = 0; i < mode && CurrentEvent.kind != kEventCommand; ++i) CheckButton(buttons[i]);
    if (CurrentEvent.kind == kEventKey) {
      if (CurrentEvent.code == kKeyEsc || CurrentEvent.code == kKeyEnter) {
        CurrentEvent.code = CurrentEvent.code == kKeyEsc ? EscAnswer(mode) : kAnswerYes;
        CurrentEvent.kind = kEventCommand;
      } else {
        CurrentEvent.code = 0;
      }
    }
    if (CurrentEvent.kind == kEventCommand && IsAnswer(CurrentEvent.code)) return;
  }
}

void MirrorAnswer(const Button& button) {
  base::String255 label = button.label;
  const std::size_t tilde = label.view().find('~');
  if (tilde != std::string_view::npos) label.Erase(tilde);
  host::console().Mirror(base::Mz("Odpowiedź: ") + label);
}

}  // namespace

void AskDecision(const base::String255& text, const base::String255& second_line,
                 std::uint8_t mode) {
  if (mode < 2 || mode > 4) mode = 2;
  ShowDialogLines("Decyzja:", text, second_line);
  if (!DialogScreenReady()) {
    CurrentEvent.kind = kEventCommand;
    CurrentEvent.code = EscAnswer(mode);
    return;
  }
  const DialogLayout layout = LayoutDialog(text, second_line, kMinimumWidth[mode - 2]);
  OpenDialogWindow(layout, " Decyzja: ", kBlue);
  DrawQuestionMark();
  DrawDialogTexts(layout, text, second_line);
  std::array<Button, 4> buttons;
  MakeButtons(layout, mode, buttons);
  for (int i = 0; i < mode; ++i) DrawButton(buttons[i]);
  host::video().Screenshot();
  WaitForAnswer(buttons, mode);
  for (int i = 0; i < mode; ++i) {
    if (buttons[i].command != CurrentEvent.code) continue;
    PressButton(buttons[i]);  // the operator sees the choice
    host::video().PresentNow();
    MirrorAnswer(buttons[i]);
    break;
  }
  CloseWindow();
}

}  // namespace ui
