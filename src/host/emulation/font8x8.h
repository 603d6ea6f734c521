// The adapter's 8 x 8 glyphs for characters 0..127, of the program's own design; the
// upper half comes through vector 0x1F.
#pragma once

#include <cstdint>

namespace host {

// 8 bytes for character c (c < 128), top row first, MSB leftmost. Control characters
// are blank.
const std::uint8_t* LowerGlyph(std::uint8_t c);

}  // namespace host
