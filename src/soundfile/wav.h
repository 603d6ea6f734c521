// Kind 12: a PCM file with the canonical 44-byte RIFF WAVE header, the samples from
// offset 44 and the LIST INFO description chunk behind them. The 44-byte header is
// also the head of the MPG and MPS kinds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/short_string.h"
#include "soundfile/record.h"

namespace soundfile {

inline constexpr std::uint16_t kWavHeaderSize = 44;
inline constexpr std::size_t kWavFormatLengthAt = 16;
inline constexpr std::size_t kWavFormatTagAt = 20;
inline constexpr std::size_t kWavChannelsAt = 22;
inline constexpr std::size_t kWavSampleRateAt = 24;
inline constexpr std::size_t kWavByteRateAt = 28;  // the packed MPS key in an MPS file
inline constexpr std::size_t kWavBlockAlignAt = 32;
inline constexpr std::size_t kWavBitsAt = 34;
inline constexpr std::size_t kWavDataTagAt = 36;
inline constexpr std::size_t kWavDataLengthAt = 40;

// The 44 header bytes; numbers little-endian.
struct WavHeader {
  std::array<std::uint8_t, kWavHeaderSize> bytes{};

  std::uint16_t Get16(std::size_t offset) const;
  std::uint32_t Get32(std::size_t offset) const;
  void Put16(std::size_t offset, std::uint16_t value);
  void Put32(std::size_t offset, std::uint32_t value);
  bool HasTag(std::size_t offset, std::string_view tag) const;
  void PutTag(std::size_t offset, std::string_view tag);
};

// The file at Path as 44 zero bytes.
void CreateWav(const SoundFileRecord& record);
// Format fields from the fixed offsets of the header, the audio data from the "data"
// chunk (HeaderWords 0 when there is none); with with_description 1 also the LIST INFO
// description. A header that cannot be read gives 215 and leaves the record alone.
void ReadWav(SoundFileRecord& record, std::uint8_t with_description);
// The canonical header of the record: 16 bits per sample whatever BitsPerSample says.
WavHeader BuildWavHeader(const SoundFileRecord& record);
// Writes the final header, the data chunk's header again at 20 + FormatLength, and
// CurrentDescription as the file's LIST INFO chunk. The length fields must be final.
void CompleteWav(const SoundFileRecord& record);

// True when the file's RIFF sizes agree with its length: the form size is the length
// less 8 and the data chunk at 36 lies inside the file. A file that cannot be read,
// or is cut inside its header, does not agree. Leaves nothing pending.
bool WavLengthsAgree(const base::String255& path);

// Steps shared with the other kinds that begin with a 44-byte header; each sets
// LastFileError.
// Reads the first 44 bytes as one record; bytes not read stay 0.
void ReadHeaderRecord(const base::String255& path, WavHeader& header);
// Writes the header over the first 44 bytes of the existing file.
void WriteHeaderRecord(const base::String255& path, const WavHeader& header);
// Creates (or empties) the file and writes `records` zero records of `record_size`.
// A create that fails leaves its own code in LastFileError.
void CreateZeroFile(const base::String255& path, std::uint16_t record_size, std::uint16_t records);

}  // namespace soundfile
