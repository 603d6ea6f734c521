/*
 * Starts and ends the graphics screen, and with it the layout metrics and the glyph table for the
 * upper characters. StartGraphics saves the previous table pointer before installing its own, and
 * EndGraphics and LeaveScreen both put it back through RestoreGlyphVector. The metrics keep their
 * values after the end.
 */
#include "ui/graphics.h"

#include "host/machine.h"
#include "ui/drawing.h"
#include "ui/glyphs.h"
#include "ui/input.h"

namespace ui {

const std::uint8_t* SavedGlyphVector = nullptr;
bool GlyphVectorChanged = false;

namespace {

constexpr int kHorizontal = 0;

void SetLayoutMetrics(const host::Video& video) {
  // Stored in single precision on purpose: layouts rely on the values lying a little
  // above 6.4 and 4.8.
  ui::CellWidth = static_cast<float>((video.MaxX() + 1) / 100.0);
  ui::CellHeight = static_cast<float>((video.MaxY() + 1) / 100.0);
  ui::StepX = 8;
  ui::StepY = 8;
}

}  // namespace

int StartGraphics() {
  host::Video& video = host::video();
  const int result = video.Start();
  // A failed start returns before the metrics or the glyph vector are touched.
  if (result != host::kGraphOk) return result;
  video.SetTextStyle(host::kDefaultFont, kHorizontal, 1);
  SetLayoutMetrics(video);
  video.SetBackground(0);
  // A second start must not save again, or the program's own table would replace the pointer to be
  // restored.
  if (!GlyphVectorChanged) {
    SavedGlyphVector = host::vectors().GlyphTable();
    GlyphVectorChanged = true;
  }
  host::vectors().SetGlyphTable(ui::UpperGlyphTable.data());
  return result;
}

// Index 5 is kButtonFace, the face of a button at rest.
void SetButtonGrey() {
  host::video().SetPaletteEntry(5, {162, 162, 162});
}

void RestoreGlyphVector() {
  if (!GlyphVectorChanged) return;
  host::vectors().SetGlyphTable(SavedGlyphVector);
  GlyphVectorChanged = false;
}

void EndGraphics() {
  host::video().Close();
  host::video().RestoreTextMode();
  RestoreGlyphVector();
}

bool GraphicsRunning() {
  const auto& video = host::CurrentMachine().video;
  return video != nullptr && video->Started();
}

// Works without running graphics too: the mouse and the glyph vector are still released.
void LeaveScreen() {
  if (GraphicsRunning()) {
    host::video().Close();
    host::video().RestoreTextMode();
  }
  MouseShutdown();
  RestoreGlyphVector();
}

}  // namespace ui
