// The PC speaker: a tone on at a frequency, off. Durations are the caller's delays.
//
// An implementation provides a tone that sounds from Sound until NoSound (or the next
// Sound) and never blocks the caller; a machine without sound may stay silent.
#pragma once

#include <cstdint>

namespace host {

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Sound(std::uint16_t hertz) = 0;
  virtual void NoSound() = 0;
};

}  // namespace host
