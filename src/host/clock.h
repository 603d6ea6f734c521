// Delays and a millisecond counter.
#pragma once

#include <cstdint>

namespace host {

class Clock {
 public:
  virtual ~Clock() = default;
  // Blocks for the given time (the fake advances virtual time instead).
  virtual void DelayMs(std::uint32_t ms) = 0;
  // Milliseconds since an arbitrary start, monotonic.
  virtual std::uint64_t Milliseconds() = 0;
};

}  // namespace host
