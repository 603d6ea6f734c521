/*
 * Checks a filled sound file record for consistent rates and word counts, and builds a whole sound
 * file through the current DOS in a fixed order: create, write the audio, set the shared
 * description, complete.
 */
#include "sound_checks.h"

#include <algorithm>
#include <cstdint>

#include "fuzz_target.h"
#include "host/machine.h"
#include "riff/description.h"

namespace fuzz {

void ExpectRatesInSet(const soundfile::SoundFileRecord& r, const std::string& kind) {
  const bool base = r.BaseRate == 32000 || r.BaseRate == 44100 || r.BaseRate == 48000;
  const bool divisor = r.RateDivisor == 1 || r.RateDivisor == 2 || r.RateDivisor == 4;
  Expect(base && divisor && r.SampleRate == r.BaseRate / r.RateDivisor,
         kind + ": rates outside the library's set: " + std::to_string(r.BaseRate) + " / " +
             std::to_string(r.RateDivisor) + " = " + std::to_string(r.SampleRate));
  // Added in 64 bits, as two 32-bit counts can overflow: a sum of INT32_MAX + 22 must be held as
  // INT32_MAX.
  const std::int64_t total = std::int64_t{r.HeaderWords} + r.DataWords;
  Expect(r.TotalWords == std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX),
         kind + ": the word counts do not add up");
}

void CreateWithAudio(soundfile::SoundFileRecord& record, std::string_view name, std::uint32_t at,
                     std::string_view audio, const riff::DescriptionRecord& description) {
  soundfile::CreateSoundFile(record);
  int handle = -1;
  std::uint32_t done = 0;
  host::dos().Open(name, host::Access::kReadWrite, handle);
  host::dos().Seek(handle, at);
  host::dos().Write(handle, audio.data(), static_cast<std::uint32_t>(audio.size()), done);
  host::dos().Close(handle);
  // Must precede the completion, which gets the description through this global and not as an
  // argument.
  riff::CurrentDescription = description;
  soundfile::CompleteSoundFile(record);
}

}  // namespace fuzz
