// The graphics start and end: the screen mode, the layout metrics, and interrupt
// vector 0x1F pointed at the program's glyphs for characters 128 to 255.
#pragma once

#include <cstdint>

namespace ui {

// The vector 0x1F in force before StartGraphics changed it.
extern const std::uint8_t* SavedGlyphVector;
extern bool GlyphVectorChanged;

// Starts graphics with adapter detection. On success: the default font at size 1, the
// layout metrics, a black background, and vector 0x1F saved and pointed at
// UpperGlyphTable. Returns the graphics library's result (host::kGraphOk or an error),
// so that the caller can end fatally; on an error nothing else is changed.
int StartGraphics();
// Palette entry 5, the face of a button at rest, becomes grey (162, 162, 162).
void SetButtonGrey();
// Puts vector 0x1F back if StartGraphics changed it. Every end of the program runs it.
void RestoreGlyphVector();
// Closes graphics, returns to the text mode of before, and puts the vector back.
void EndGraphics();
// Graphics has started and not ended; false on a machine without a screen.
bool GraphicsRunning();
// The screen's part of every error end: text mode if graphics runs (closing what is not
// open is a no-op, as on DOS: an end may come before graphics started or on a machine
// without a screen), then the mouse shut down and the vector put back.
void LeaveScreen();

}  // namespace ui
