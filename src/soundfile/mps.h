// Kind 23: the MPG layout whose header field at offset 28 carries MpsValue * 100 +
// MpsKey instead of a byte rate, with the description in a LIST INFO chunk.
#pragma once

#include <cstdint>

#include "soundfile/record.h"

namespace soundfile {

inline constexpr std::int32_t kMpsKeyBase = 100;

// The 32-bit value for offset 28: MpsValue * 100 + MpsKey.
std::int32_t MpsPackedField(const SoundFileRecord& record);
// The reverse: MpsValue := field div 100, MpsKey := the low 8 bits of field mod 100.
void SplitMpsField(std::int32_t field, SoundFileRecord& record);
// The stream's byte transform under the key; this system reads streams unchanged.
void MpsTransformByte(std::uint8_t key, std::uint8_t& byte);
// The final header (the key in its byte-rate field) and CurrentDescription as the
// LIST INFO chunk. DataWords, MpsValue and MpsKey must be final.
void CompleteMps(const SoundFileRecord& record);

}  // namespace soundfile
