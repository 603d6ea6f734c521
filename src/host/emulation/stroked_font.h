// The small stroked font the framebuffer draws text with, of the program's own design.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

// A stroked glyph on a design grid: x grows right from the origin, y grows down from
// the top of the character cell; capitals span kStrokeCapTop..kStrokeBaseline.
// `strokes` holds polylines separated by ';', points "x,y" separated by blanks.
struct StrokeGlyph {
  std::uint8_t advance = 0;  // grid units to the next character
  std::string_view strokes;
};
inline constexpr int kStrokeCapTop = 2;
inline constexpr int kStrokeBaseline = 14;
inline constexpr int kStrokeCellHeight = 18;  // with the descenders

// Printable ASCII; other characters give the glyph of '?'s width with no strokes.
const StrokeGlyph& StrokedGlyph(std::uint8_t c);

}  // namespace host
