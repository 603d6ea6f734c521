// The peak envelope of a WAV file, stored as an .OBW file: one "levl" peak-envelope chunk
// (128-byte header, then one unsigned byte per hundredth of a second, the block's
// positive peak scaled to 0..127).
#pragma once

#include <array>
#include <cstdint>

#include "base/short_string.h"

namespace driver {

// The 128-byte header, fields in file order, all little-endian.
struct ObwHeader {
  std::array<char, 4> chunk_id;    // "levl"
  std::uint32_t chunk_size;        // file size - 8
  std::uint32_t version;           // 0
  std::uint32_t point_format;      // 1: one unsigned byte per peak point
  std::uint32_t points_per_value;  // 1: positive peak only
  std::uint32_t block_size;        // sample frames per peak value
  std::uint32_t peak_channels;     // 1
  std::uint32_t peak_frames;       // frames div block size + 1
  std::uint32_t peak_of_peaks;     // 0xFFFFFFFF: not determined
  std::uint32_t peak_data_offset;  // 128
  std::array<std::uint8_t, 28> time_stamp;
  std::array<std::uint8_t, 60> reserved;
};
inline constexpr std::uint32_t kObwHeaderSize = 128;
using ObwHeaderBytes = std::array<std::uint8_t, kObwHeaderSize>;

// Sample frames per peak byte: the sampling rate div 100 (441 at 44100 Hz).
extern std::uint16_t SamplesPerBlock;

void InitObwHeader(ObwHeader& header);
// The header as the file holds it, and back.
ObwHeaderBytes HeaderBytes(const ObwHeader& header);
ObwHeader HeaderFromBytes(const ObwHeaderBytes& bytes);
// Writes the header at the start of the file (created when missing); the rest of an
// existing file stays. No I/O error is left pending; the result of the writing
// sequence is returned (0 when the header went in).
std::uint16_t WriteObwHeader(const ObwHeader& header, const base::String255& obw_name);
struct EnvelopeResult {
  // 0 when the OBW was written whole, else the first code that kept it from that (101
  // for a short write, as on a full disk; the WAV's own code when it could not be read).
  std::uint16_t code = 0;
  // The OBW is this run's: its create succeeded. One that could not be created (a FIFO,
  // a directory, a write-protected file of that name) is someone else's, never removed.
  bool created = false;
};
// Computes the envelope of the WAV file into the OBW file, under a progress window.
EnvelopeResult ComputeEnvelope(const base::String255& wav_name, const base::String255& obw_name,
                               std::uint16_t sample_rate, const base::ShortString<8>& source_name,
                               const base::ShortString<8>& destination_name);

}  // namespace driver
