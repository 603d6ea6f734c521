// Until the progress window is drawn on the screen, each conversion step writes one
// line to the console; nobody can ask to stop.
#include "host/machine.h"
#include "ui/progress.h"

namespace ui {

float ProgressTotal = 0;

void OpenProgress(const base::String255& text, const base::String255& /*button_label*/,
                  std::uint8_t /*with_bar*/) {
  host::console().WriteLine(text);
}

void UpdateProgress(float /*amount*/) {}

bool PollAbort() {
  return false;
}

void CloseProgress() {}

}  // namespace ui
