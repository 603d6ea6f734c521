/*
 * Makes rectangles from two corners or from a corner and extents; corners are stored in the order
 * given, and sums are narrowed to 16 bits.
 */
#include "ui/rect.h"

namespace ui {

Rect MakeRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  return {x1, y1, x2, y2};
}

Rect MakeRectWH(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
  // x = 10 with w = 70 gives x2 = 80.
  return {x, y, static_cast<std::int16_t>(x + w), static_cast<std::int16_t>(y + h)};
}

Rect Grow(const Rect& rect, int dx, int dy) {
  return MakeRect(static_cast<std::int16_t>(rect.x1 - dx), static_cast<std::int16_t>(rect.y1 - dy),
                  static_cast<std::int16_t>(rect.x2 + dx), static_cast<std::int16_t>(rect.y2 + dy));
}

}  // namespace ui
