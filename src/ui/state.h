// The screen side's globals put back as a fresh process has them: layout metrics, the
// saved glyph vector, mouse state and the current event, the window stack and the
// progress window.
#pragma once

namespace ui {

void ResetState();

}  // namespace ui
