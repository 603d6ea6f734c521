// The BIOS keyboard service: key available / read key. Codes are 16-bit: scan code in
// the high byte, character in the low byte (0 for function and cursor keys).
//
// An implementation provides the keys in the order they came as the codes of
// host/key_codes.h, a KeyAvailable that never waits, and a WaitForInput that rests at
// most the time given and returns at once when input or a window event is waiting. Once
// no key can ever come again, the session says so (Session::InputEnded).
#pragma once

#include <cstdint>

namespace host {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool KeyAvailable() = 0;
  // Removes and returns the next key; only called after KeyAvailable said true.
  virtual std::uint16_t ReadKey() = 0;
  // Rests until the operator may have done something (a key, the mouse, the window), at
  // most `ms`; at once when something is already waiting. A dialog that waits calls it
  // instead of polling in a tight loop.
  virtual void WaitForInput(std::uint32_t ms) = 0;
};

}  // namespace host
