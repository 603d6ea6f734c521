// Checks on a sound file record that a reader filled: the values the formats allow.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "riff/description.h"
#include "soundfile/sound_file.h"

namespace fuzz {

// The rates: a base rate of the library (32000, 44100, 48000), a divisor of 1, 2 or 4,
// the sampling rate their quotient; the word counts add up (held at the 32-bit limit).
void ExpectRatesInSet(const soundfile::SoundFileRecord& record, const std::string& kind);

// Creates the record's file, writes `audio` into it at byte `at` and completes it with
// `description`, as a program that makes a sound file does.
void CreateWithAudio(soundfile::SoundFileRecord& record, std::string_view name, std::uint32_t at,
                     std::string_view audio, const riff::DescriptionRecord& description);

}  // namespace fuzz
