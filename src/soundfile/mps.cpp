/*
 * Packs a value and a key into one 32-bit header field and splits them again. Completing a file
 * builds the usual WAV header, puts the packed field over its byte rate, then writes the header
 * and the description.
 */
#include "soundfile/mps.h"

#include "riff/description.h"
#include "riff/info_list.h"
#include "soundfile/wav.h"

namespace soundfile {

std::int32_t MpsPackedField(const SoundFileRecord& record) {
  // 32-bit arithmetic that wraps, as the stored field does.
  const auto packed = static_cast<std::uint32_t>(record.MpsValue) * kMpsKeyBase + record.MpsKey;
  return static_cast<std::int32_t>(packed);
}

void SplitMpsField(std::int32_t field, SoundFileRecord& record) {
  // A field of 1234 splits into 12 and 34.
  record.MpsValue = field / kMpsKeyBase;
  record.MpsKey = static_cast<std::uint8_t>(field % kMpsKeyBase);
}

void MpsTransformByte(std::uint8_t /*key*/, std::uint8_t& /*byte*/) {}

void CompleteMps(const SoundFileRecord& record) {
  const base::String255 path(record.Path);
  WavHeader header = BuildWavHeader(record);
  header.Put32(kWavByteRateAt, static_cast<std::uint32_t>(MpsPackedField(record)));
  WriteHeaderRecord(path, header);
  riff::WriteInfoList(path, riff::CurrentDescription);
}

}  // namespace soundfile
