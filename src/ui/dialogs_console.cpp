// Until the dialogs are drawn on the screen, they write their lines to the console and
// return at once, as an operator's confirmation would.
#include "host/machine.h"
#include "riff/library_state.h"
#include "ui/dialogs.h"

namespace ui {

namespace {
void WriteDialog(std::string_view title, const base::String255& text,
                 const base::String255& second_line) {
  base::String255 line(title);
  line += text;
  host::console().WriteLine(line);
  if (!second_line.empty()) host::console().WriteLine(second_line);
}
}  // namespace

void AskDecision(const base::String255& text, const base::String255& second_line,
                 std::uint8_t /*mode*/) {
  WriteDialog("Decyzja: ", text, second_line);
}

void ShowError(const base::String255& text, const base::String255& second_line) {
  WriteDialog("Blad: ", text + " !", second_line);
  riff::LastFileError = 0;
}

void ShowErrorCode(std::int16_t code, const base::String255& text,
                   const base::String255& second_line) {
  base::String255 shown = text;
  if (shown.empty()) shown = "Blad numer " + base::String255(std::to_string(code));
  ShowError(shown, second_line);
}

void ShowInfo(const base::String255& text, const base::String255& second_line) {
  WriteDialog("Informacja: ", text, second_line);
  riff::LastFileError = 0;
}

}  // namespace ui
