/*
 * Gives the screen globals their starting values by plain assignment, without closing windows,
 * restoring pixels or calling the mouse driver.
 */
#include "ui/state.h"

#include "ui/drawing.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/progress.h"
#include "ui/window.h"

namespace ui {

void ResetState() {
  CellWidth = 0;
  CellHeight = 0;
  StepX = 0;
  StepY = 0;
  SavedGlyphVector = nullptr;
  GlyphVectorChanged = false;
  Mouse = {};
  CurrentEvent = {};
  WindowStack = {};
  windowDepth = 0;
  ProgressTotal = 0;
  ResetProgress();
  AbortButton = {};
}

}  // namespace ui
