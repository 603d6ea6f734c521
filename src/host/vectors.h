// Interrupt vector 0x1F: the user glyph table for characters 128..255 that the 8 x 8
// text renderer reads (128 glyphs of 8 bytes, top row first, MSB leftmost).
//
// An implementation provides a vector that reads back what was last set (null at
// start) and that the Video's 8 x 8 text reads for every character from 128 on; the
// table itself stays the caller's.
#pragma once

#include <cstdint>

namespace host {

class Vectors {
 public:
  virtual ~Vectors() = default;
  virtual const std::uint8_t* GlyphTable() const = 0;  // vector 0x1F
  virtual void SetGlyphTable(const std::uint8_t* table) = 0;
};

}  // namespace host
