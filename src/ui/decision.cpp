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

// A key no button took: Esc and Enter answer, any other key is dropped (code 0).
Event KeyAnswer(const Event& event, std::uint8_t mode) {
  if (event.kind != kEventKey) return event;
  Event answer = event;
  if (event.code == host::kKeyEscape || event.code == host::kKeyEnter) {
    answer.kind = kEventCommand;
    answer.code = event.code == host::kKeyEscape ? EscAnswer(mode) : kAnswerYes;
  } else {
    answer.code = 0;
  }
  return answer;
}

// The buttons are tried in order until one takes the event.
Event AnswerEvent(const std::array<Button, 4>& buttons, std::uint8_t mode, Event event) {
  for (int i = 0; i < mode && event.kind != kEventCommand; ++i)
    event = ButtonEvent(buttons[i], event);
  return KeyAnswer(event, mode);
}

std::uint16_t WaitForAnswer(const std::array<Button, 4>& buttons, std::uint8_t mode) {
  for (;;) {
    CurrentEvent = AnswerEvent(buttons, mode, PollOperator());
    if (CurrentEvent.kind == kEventCommand && IsAnswer(CurrentEvent.code)) return CurrentEvent.code;
  }
}

void MirrorAnswer(const Button& button) {
  base::String255 label = button.label;
  const std::size_t tilde = label.view().find('~');
  if (tilde != std::string_view::npos) label.Erase(tilde);
  host::session().Mirror(base::Mz("Odpowiedź: ") + label);
}

}  // namespace

std::uint16_t AskDecision(const base::String255& text, const base::String255& second_line,
                          std::uint8_t mode) {
  if (mode < 2 || mode > 4) mode = 2;
  ShowDialogLines("Decyzja:", text, second_line);
  if (!DialogScreenReady()) {
    CurrentEvent.kind = kEventCommand;
    CurrentEvent.code = EscAnswer(mode);
    return CurrentEvent.code;
  }
  const DialogLayout layout = LayoutDialog(text, second_line, kMinimumWidth[mode - 2]);
  OpenDialogWindow(layout, " Decyzja: ", kBlue);
  DrawQuestionMark();
  DrawDialogTexts(layout, text, second_line);
  std::array<Button, 4> buttons;
  MakeButtons(layout, mode, buttons);
  for (int i = 0; i < mode; ++i) DrawButton(buttons[i]);
  host::session().Screenshot();
  const std::uint16_t answer = WaitForAnswer(buttons, mode);
  for (int i = 0; i < mode; ++i) {
    if (buttons[i].command != answer) continue;
    PressButton(buttons[i]);  // the operator sees the choice
    host::session().PresentNow();
    MirrorAnswer(buttons[i]);
    break;
  }
  CloseWindow();
  return answer;
}

}  // namespace ui
