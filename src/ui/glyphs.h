// The program's 8 x 8 glyphs for characters 128 to 255: the Polish letters at their
// Mazovia positions, the code page 437 line, block and symbol characters elsewhere.
// Glyph c starts at byte (c - 128) * 8; one byte a row from the top, MSB leftmost.
// The graphics start points interrupt vector 0x1F at it.
#pragma once

#include <array>
#include <cstdint>

namespace ui {

extern const std::array<std::uint8_t, 1024> UpperGlyphTable;

}  // namespace ui
