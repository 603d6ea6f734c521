// The error box (" Błąd: ", a red "!") and the information dialog (" Informacja: ", a
// green "i"): one or two lines and the one button "Opuść".
#include <array>

#include "base/mazovia.h"
#include "host/machine.h"
#include "runtime/library_state.h"
#include "ui/button.h"
#include "ui/dialog_frame.h"
#include "ui/input.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace ui {

namespace {

constexpr int kMinimumWidth = 150;
constexpr std::int16_t kButtonWidth = 70;

// The three text members are views, so the characters they point at have to outlive the box;
// ShowMessageBox reads them up to the drawing of the letter.
struct BoxLook {
  std::string_view title;       // as the window shows it
  std::string_view plainTitle;  // for the text lines
  int colour;
  std::string_view letter;
  std::int16_t letterX, letterY;
};

// The rectangle includes both edges, so 70 by 20 covers 71 columns and 21 rows, and EventInRect
// accepts a press on the outermost pixels.
Button MakeLeaveButton(const DialogLayout& layout) {
  Button button;
  InitButton(button, MakeRectWH(CentredButtonX(layout), DialogButtonRow(layout), kButtonWidth, 20),
             base::Mz("Opuść"), kLeaveCommand);
  return button;
}

// What the box makes of an event: Esc and Enter leave (the event stays a key), and so
// does a press of any mouse button on the button, hit-tested where the event happened;
// the label has no hotkey.
Event AcknowledgementEvent(const Button& button, const Event& event) {
  Event answer = event;
  if (event.kind == kEventKey &&
      (event.code == host::kKeyEscape || event.code == host::kKeyEnter)) {
    // Rewriting the code is enough, because WaitForAcknowledgement tests the code and not the
    // kind.
    answer.code = kLeaveCommand;
  }
  if (event.kind == kEventMouseDown && EventInRect(event, button.rect)) {
    answer.kind = kEventCommand;
    answer.code = kLeaveCommand;
  }
  return answer;
}

// Stores the translated event in CurrentEvent on each turn, so on return CurrentEvent still holds
// the leave command until ShowMessageBox clears it.
void WaitForAcknowledgement(const Button& button) {
  for (;;) {
    CurrentEvent = AcknowledgementEvent(button, PollOperator());
    if (CurrentEvent.code == kLeaveCommand) return;
  }
}

void ShowMessageBox(const BoxLook& look, const base::String255& text,
                    const base::String255& second_line) {
  ShowDialogLines(look.plainTitle, text, second_line);  // the whole name
  // When the screen is not ready there is no window and no wait: the text lines above are then the
  // whole message, and the call goes on to the clearing at the end.
  if (DialogScreenReady()) {
    // The layout is measured with the same shortened line that is drawn later, so the window's
    // width agrees with its contents.
    const base::String255 shown = NameThatFits(second_line);
    const DialogLayout layout = LayoutDialog(text, shown, kMinimumWidth);
    OpenDialogWindow(layout, look.title, look.colour);
    DrawIconLetter(look.letter, look.letterX, look.letterY);
    DrawDialogTexts(layout, text, shown);
    Button button = MakeLeaveButton(layout);
    ReleaseButton(button);
    host::session().Screenshot();
    WaitForAcknowledgement(button);
    PressButton(button);
    // This has to come before CloseWindow, which puts the covered pixels back over the pressed
    // button.
    host::session().PresentNow();  // the operator sees the button taken
    CloseWindow();
  }
  // Done on both paths, with or without a window. A caller that still needs the failing code must
  // have copied it before it opens the box.
  runtime::LastFileError = 0;
  // Otherwise the leave command would stay in CurrentEvent, and a dialog underneath could take it
  // for its own answer.
  ClearEvent();
}

}  // namespace

base::String255 ErrorText(std::int16_t code) {
  struct Row {
    std::int16_t code;
    base::String255 text;
  };
  // Built once, on the first call. The search is linear, so the order of rows does not matter, but
  // the array's size does: it must grow with each added row, and a size larger than the number of
  // rows would leave entries with code 0 that match ErrorText(0).
  static const std::array<Row, 31> kTexts{{
      {2, base::Mz("Nie odnaleziono zbioru")},
      {3, base::Mz("Nie odnaleziono scieżki")},
      {4, base::Mz("Zbyt wiele otwartych zbiorów")},
      {5, base::Mz("Dostęp do zbioru zabroniony")},
      {6, base::Mz("Błędna operacja na zbiorze")},
      {12, base::Mz("Błędny kod dostępu do zbioru")},
      {15, base::Mz("Błędne oznaczenie napędu")},
      {16, base::Mz("Nie można usunąć katalogu")},
      {17, base::Mz("Nie można zmienić nazwy zbioru")},
      {100, base::Mz("Błąd w odczycie dysku")},
      {101, base::Mz("Błąd w zapisie dysku")},
      {102, base::Mz("Zbiór nie skojarzony")},
      {103, base::Mz("Nie odnaleziono zbioru")},
      {104, base::Mz("Plik nie jest otwarty do odczytu")},
      {105, base::Mz("Plik nie jest otwarty do zapisu")},
      {106, base::Mz("Błędna postać numeryczna")},
      {150, base::Mz("Dysk zabezpieczony przed zapisem")},
      {152, base::Mz("Napęd nie jest gotowy")},
      {156, base::Mz("Błąd podczas przeszukiwania dysku")},
      {158, base::Mz("Nie odnaleziono sektora")},
      {160, base::Mz("Błąd podczas zapisu")},
      {161, base::Mz("Błąd podczas odczytu")},
      {200, base::Mz("PRZEPRASZAMY, OPCJA NIE ZAINSTALOWANA - obecnie testowana")},
      {201, base::Mz("Liczba mniejsza od dopuszczalnej")},
      {202, base::Mz("Liczba większa od dopuszczalnej")},
      {210, base::Mz("Nie można skasować - zbiór używany")},
      {211, base::Mz("Nie można zmienić nazwy - zbiór używany")},
      {212, base::Mz("Zbiór o tej nazwie już istnieje")},
      {213, base::Mz("Nie można skasować katalogu")},
      {214, base::Mz("Nie można zmienić nazwy katalogu")},
      {215, base::Mz("Nieprawidłowy format zbioru")},
  }};
  for (const Row& row : kTexts)
    if (row.code == code) return row.text;
  // Code 0 has no row either, so it gets this text too.
  return "Przepraszamy, nie ma komentarza";
}

void ShowError(const base::String255& text, const base::String255& second_line) {
  // Static, because BoxLook keeps only views into these two texts; views into temporaries would
  // dangle once the statement that builds the look has ended.
  static constexpr auto kTitle = base::Mz(" Błąd: ");
  static constexpr auto kPlain = base::Mz("Błąd:");
  const BoxLook look{kTitle.view(), kPlain.view(), 4, "!", 17, 4};
  // The mark is added here, so texts taken from the table get it as well.
  ShowMessageBox(look, text + " !", second_line);
}

void ShowErrorCode(std::int16_t code, const base::String255& text,
                   const base::String255& second_line) {
  // The code counts only when the text is empty: code 2 with an empty text shows "Nie odnaleziono
  // zbioru !", while a text of the caller's own hides the code.
  ShowError(text.empty() ? ErrorText(code) : text, second_line);
}

void ShowInfo(const base::String255& text, const base::String255& second_line) {
  // String literals last as long as the program, so the views need no named constants here, and
  // these titles hold no Polish letters to convert.
  const BoxLook look{" Informacja: ", "Informacja:", 2, "i", 16, 3};
  ShowMessageBox(look, text, second_line);
}

}  // namespace ui
