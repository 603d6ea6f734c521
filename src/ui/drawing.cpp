/*
 * Draws texts, bevelled frames and filled panels through the machine's video driver. The frames
 * all come down to Bevel and the fills to Fill; both put the drawing colour back, so callers can
 * go on with the one they set. A panel is a fill followed by a frame. The layout metrics kept here
 * are set by StartGraphics.
 */
#include "ui/drawing.h"

#include "host/machine.h"
#include "ui/input.h"

namespace ui {

// Zero until graphics has first started, which DialogScreenReady tests before anything divides by
// them.
float CellWidth = 0;
float CellHeight = 0;
std::int16_t StepX = 0;
std::int16_t StepY = 0;

void DrawText(std::int16_t x, std::int16_t y, const base::String255& text) {
  MouseHideCursor();
  host::video().MoveTo(x, y);
  host::video().OutText(text.view());
  MouseShowCursor();
}

// The shadow goes first so that the coloured text covers it where the two overlap.
void DrawShadowText(std::int16_t x, std::int16_t y, const base::String255& text) {
  host::Video& video = host::video();
  const int colour = video.GetColour();
  video.SetColour(kBlack);
  DrawText(static_cast<std::int16_t>(x + 1), static_cast<std::int16_t>(y + 1), text);
  video.SetColour(colour);
  DrawText(x, y, text);
}

void DrawShadowTextIn(std::int16_t x, std::int16_t y, const base::String255& text, int colour) {
  host::video().SetColour(colour);
  DrawShadowText(x, y, text);
}

void Bevel(const Rect& rect, int colour_a, int colour_b) {
  host::Video& video = host::video();
  MouseHideCursor();
  const int colour = video.GetColour();
  video.SetColour(colour_a);
  video.Line(rect.x1, rect.y2, rect.x2, rect.y2);
  video.Line(rect.x2, rect.y1, rect.x2, rect.y2);
  video.SetColour(colour_b);
  video.Line(rect.x1, rect.y1, rect.x2, rect.y1);
  video.Line(rect.x1, rect.y1, rect.x1, rect.y2);
  video.SetColour(colour);
  MouseShowCursor();
}

void RaisedFrame(const Rect& rect, int dark, int light) {
  Bevel(rect, dark, light);
}

// Swapping the two colours puts the dark edge at the top and left, which makes the frame look
// pressed in.
void SunkenFrame(const Rect& rect, int dark, int light) {
  Bevel(rect, light, dark);
}

// The ring lies outside the rectangle, so callers must leave a pixel free around it: (5, 5) to
// (20, 10) paints from (4, 4) to (21, 11).
void GrooveFrame(const Rect& rect, int dark, int light) {
  SunkenFrame(Grow(rect, 1, 1), dark, light);
  RaisedFrame(rect, dark, light);
}

namespace {

void Fill(int x1, int y1, int x2, int y2, int colour) {
  host::Video& video = host::video();
  MouseHideCursor();
  const int remembered = video.GetColour();
  video.SetFillStyle(host::kSolidFill, colour);
  video.Bar(x1, y1, x2, y2);
  video.SetColour(remembered);
  MouseShowCursor();
}

}  // namespace

void FillBox(const Rect& rect, int colour) {
  Fill(rect.x1, rect.y1, rect.x2, rect.y2, colour);
}

void FillInside(const Rect& rect, int colour) {
  // Nothing lies inside a rectangle of one or two pixels across; a bar with crossed
  // corners would paint over the border instead.
  if (rect.x2 - rect.x1 < 2 || rect.y2 - rect.y1 < 2) return;
  // Both corners are inclusive: x from 10 to 12 fills column 11 alone, while 10 to 11 would give a
  // bar from 11 to 10.
  Fill(rect.x1 + 1, rect.y1 + 1, rect.x2 - 1, rect.y2 - 1, colour);
}

void RaisedPanel(const Rect& rect, int fill, int dark, int light) {
  FillInside(rect, fill);
  RaisedFrame(rect, dark, light);
}

void SunkenPanel(const Rect& rect, int fill, int dark, int light) {
  FillInside(rect, fill);
  SunkenFrame(rect, dark, light);
}

// FillBox covers the border as well, so the frame has to be drawn after it.
void GroovedBox(const Rect& rect, int fill, int dark, int light) {
  FillBox(rect, fill);
  GrooveFrame(rect, dark, light);
}

}  // namespace ui
