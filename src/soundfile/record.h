// The sound file record, its kind and the record's own operations: its defaults and
// its total length. Every kind module and the dispatchers above them work on it.
#pragma once

#include <array>
#include <cstdint>

#include "base/short_string.h"
#include "runtime/file_layer.h"
#include "runtime/library_state.h"

namespace soundfile {

using runtime::IdleHook;
using runtime::LastFileError;
using runtime::OpenMode;

// The kind byte. A record may hold any other value; the dispatchers ignore it.
enum class FileKind : std::uint8_t {
  kSig = 11,
  kWav = 12,
  kMp2 = 21,
  kMpg = 22,
  kMps = 23,
  kNumbered = 24,  // .01 to .06
  kMp3 = 31,
};

inline constexpr std::size_t kCueTimeCount = 10;
inline constexpr std::int32_t kCueTimeNotSet = -1;

// One sound file. Lengths and positions count 16-bit words (bytes / 2), also for the
// compressed kinds. Copied whole by value.
struct SoundFileRecord {
  base::ShortString<8> Name;    // base name, no directory, no extension
  base::ShortString<255> Path;  // directory, name and extension
  FileKind Kind{};
  std::uint16_t FormatTag = 0;    // 1 = PCM
  std::int32_t FormatLength = 0;  // body of the WAV format chunk; 16 canonical
  base::ShortString<62> Title;
  std::uint16_t BaseRate = 0;    // 32000, 44100 or 48000
  std::uint8_t RateDivisor = 0;  // SampleRate = BaseRate / RateDivisor
  std::uint16_t SampleRate = 0;  // Hz
  std::uint16_t Channels = 0;
  std::uint16_t BitsPerSample = 0;
  std::int32_t HeaderWords = 0;  // where the audio data begins
  std::int32_t DataWords = 0;    // length of the audio data
  std::int32_t TotalWords = 0;   // HeaderWords + DataWords
  std::int32_t StartWords = 0;   // set equal to HeaderWords; read by nothing
  std::uint16_t BitRate = 0;     // kbit/s for the MPEG kinds, 1 for PCM
  std::uint8_t Reserved = 0;
  std::int32_t MpsValue = 0;
  std::uint8_t MpsKey = 0;
  // Milliseconds, -1 not set: Tot, Int, Out, Mix, NwP, NwK, LpP, LpK, FrP, FrK.
  std::array<std::int32_t, kCueTimeCount> CueTimes{};
};

// HeaderWords + DataWords, held at the largest count the field takes: a length field of a
// damaged or 4 GB file must not overflow it.
std::int32_t TotalWordsOf(const SoundFileRecord& record);

inline constexpr std::uint8_t kSigDefaults = 1;
inline constexpr std::uint8_t kWavDefaults = 2;

// Type 1 the SIG defaults, type 2 the WAV defaults, any other type nothing. The
// reserved byte, MpsValue and MpsKey are left alone.
void FillSoundFileDefaults(SoundFileRecord& record, std::uint8_t type);
}  // namespace soundfile
