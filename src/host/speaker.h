// The PC speaker: a tone on at a frequency, off. Durations are the caller's delays.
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
