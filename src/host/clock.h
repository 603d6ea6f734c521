// Delays and a millisecond counter.
//
// An implementation provides a delay that returns after at least the time asked (a fake
// may advance virtual time instead of sleeping) and a counter that never goes back; the
// two agree, so that a delay of n ms moves the counter by n or more.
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
