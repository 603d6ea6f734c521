// The master 8259 interrupt controller's mask register (I/O port 0x21).
// No hardware is touched on Linux: the register is emulated.
//
// An implementation provides a register that reads back what was last written.
#pragma once

#include <cstdint>

namespace host {

class Pic {
 public:
  virtual ~Pic() = default;
  virtual std::uint8_t ReadMask() = 0;  // bit set = line masked
  virtual void WriteMask(std::uint8_t mask) = 0;
};

}  // namespace host
