// The BIOS keyboard service: key available / read key. Codes are 16-bit: scan code in
// the high byte, character in the low byte (0 for function and cursor keys).
#pragma once

#include <cstdint>

namespace host {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool KeyAvailable() = 0;
  // Removes and returns the next key; only called after KeyAvailable said true.
  virtual std::uint16_t ReadKey() = 0;
  // True once no key can ever come again (standard input has ended); a dialog that
  // waits for the operator then takes Enter, so a run without an operator ends.
  virtual bool Exhausted() = 0;
  // Rests until the operator may have done something (a key, the mouse, the window), at
  // most `ms`; at once when something is already waiting. A dialog that waits calls it
  // instead of polling in a tight loop.
  virtual void WaitForInput(std::uint32_t ms) = 0;
};

}  // namespace host
