/*
 * Gives a sound file record the default values of one of two kinds and adds up its length, holding
 * the sum within the 32-bit field.
 */
#include "soundfile/record.h"

#include <algorithm>
#include <limits>

namespace soundfile {

namespace {

// Constants of the library.
constexpr std::uint16_t kDefaultBaseRate = 44100;
constexpr std::uint8_t kDefaultRateDivisor = 1;
constexpr std::uint16_t kDefaultChannels = 2;

}  // namespace

std::int32_t TotalWordsOf(const SoundFileRecord& record) {
  // Added in 64 bits so that the sum cannot overflow before it is clamped: 2147483647 + 22 comes
  // out as 2147483647.
  const std::int64_t total = std::int64_t{record.HeaderWords} + record.DataWords;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      total, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void FillSoundFileDefaults(SoundFileRecord& record, std::uint8_t type) {
  if (type != kSigDefaults && type != kWavDefaults) return;
  const bool sig = type == kSigDefaults;
  record.Name = "Nie_ma";
  record.Path = sig ? "Nie_ma.SIG" : "Nie_ma.WAV";
  record.Kind = sig ? FileKind::kSig : FileKind::kWav;
  record.FormatTag = 1;
  record.FormatLength = 16;
  record.Title = "Bez opisu";
  record.BaseRate = kDefaultBaseRate;
  record.RateDivisor = kDefaultRateDivisor;
  record.SampleRate = static_cast<std::uint16_t>(static_cast<double>(record.BaseRate) /
                                                 static_cast<double>(record.RateDivisor));
  record.Channels = kDefaultChannels;
  record.BitsPerSample = 16;
  // Counted in 16-bit words: 512 stand for the 1024-byte SIG header, 22 for the 44-byte WAV
  // header.
  record.HeaderWords = sig ? 512 : 22;
  record.DataWords = 0;
  // The header alone makes up the total, as DataWords was just set to 0.
  record.TotalWords = record.HeaderWords;
  record.StartWords = record.HeaderWords;
  record.BitRate = 1;
  record.CueTimes.fill(kCueTimeNotSet);
}

}  // namespace soundfile
