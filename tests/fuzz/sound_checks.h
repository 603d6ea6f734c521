// Checks on a sound file record that a reader filled: the values the formats allow.
#pragma once

#include <string>

#include "soundfile/sound_file.h"

namespace fuzz {

// The rates: a base rate of the library (32000, 44100, 48000), a divisor of 1, 2 or 4,
// the sampling rate their quotient; the word counts add up (held at the 32-bit limit).
void ExpectRatesInSet(const soundfile::SoundFileRecord& record, const std::string& kind);

}  // namespace fuzz
