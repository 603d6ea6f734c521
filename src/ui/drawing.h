// The lowest layer of the screen: rectangles, bevelled frames, filled panels and texts
// with a one-pixel black shadow. Coordinates are pixels relative to the current
// viewport; colours are palette indices; texts are Mazovia, drawn byte for byte in the
// default 8 x 8 font. Every primitive hides the mouse cursor while it draws.
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "ui/rect.h"

namespace ui {

// The layout metrics, set once by the graphics start. The cell sizes are stored in
// single precision, slightly above 6.4 and 4.8, so that trunc(48 / CellHeight) is 9:
// layouts depend on it. Products and quotients are formed in double and truncated.
extern float CellWidth;     // (maximum x + 1) / 100
extern float CellHeight;    // (maximum y + 1) / 100
extern std::int16_t StepX;  // 8, one character
extern std::int16_t StepY;  // 8

// A layout value formed in double, truncated toward zero to a 16-bit coordinate.
inline std::int16_t I16(double value) {
  return static_cast<std::int16_t>(value);
}

// Palette indices with a fixed use.
inline constexpr int kBlack = 0;
inline constexpr int kWhite = 15;
inline constexpr int kWindowSurface = 23;  // draws as 7: the driver keeps the low four bits

void DrawText(std::int16_t x, std::int16_t y, const base::String255& text);
// Black at (x + 1, y + 1), then the current colour at (x, y); the colour stays.
void DrawShadowText(std::int16_t x, std::int16_t y, const base::String255& text);
// Sets the colour (it stays set), then DrawShadowText.
void DrawShadowTextIn(std::int16_t x, std::int16_t y, const base::String255& text, int colour);

// Bottom and right edges in A, then top and left in B: the top-right and bottom-left
// corners end in B.
void Bevel(const Rect& rect, int colour_a, int colour_b);
void RaisedFrame(const Rect& rect, int dark, int light);
void SunkenFrame(const Rect& rect, int dark, int light);
// A sunken ring one pixel outside, a raised frame on the rectangle itself.
void GrooveFrame(const Rect& rect, int dark, int light);
// Solid fills; each sets its own fill style and leaves it set.
void FillBox(const Rect& rect, int colour);
void FillInside(const Rect& rect, int colour);  // leaves the one-pixel border
void RaisedPanel(const Rect& rect, int fill, int dark, int light);
void SunkenPanel(const Rect& rect, int fill, int dark, int light);
void GroovedBox(const Rect& rect, int fill, int dark, int light);

}  // namespace ui
