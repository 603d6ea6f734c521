// A rectangle of the screen in pixels, both corners inclusive, and the few ways the
// layouts make one.
#pragma once

#include <cstdint>

namespace ui {

// Both corners inclusive.
struct Rect {
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

Rect MakeRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// (x, y, x + w, y + h): w + 1 columns and h + 1 rows.
Rect MakeRectWH(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h);
// dx more columns on either side and dy more rows above and below; negative shrinks.
Rect Grow(const Rect& rect, int dx, int dy);

}  // namespace ui
