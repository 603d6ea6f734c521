// Byte builders for RIFF files in tests, damaged ones included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/bytes.h"

namespace riff_bytes {

using support::Chunk;
using support::Le32;
using support::ReadLe32;
using support::Riff;

// A header claiming any size (negative, too large ...), followed by the data as given.
inline std::string ChunkWithSize(std::string_view code, std::int32_t size, std::string_view data) {
  return std::string(code) + Le32(size) + std::string(data);
}

inline std::string List(std::string_view type, std::string_view sub_chunks) {
  return Chunk("LIST", std::string(type) + std::string(sub_chunks));
}

// A text sub-chunk as the writer makes it: the text, a terminator, a pad when odd.
inline std::string Text(std::string_view code, std::string_view text) {
  return Chunk(code, std::string(text) + '\0');
}

// The canonical 44-byte header of a 16-bit stereo 44.1 kHz WAV with `data_bytes` of audio.
inline std::string WavHeader(std::int32_t data_bytes) {
  const std::string fmt = std::string("\x01\x00\x02\x00", 4) + Le32(44100) + Le32(176400) +
                          std::string("\x04\x00\x10\x00", 4);
  return "RIFF" + Le32(36 + data_bytes) + "WAVE" + Chunk("fmt ", fmt) + "data" + Le32(data_bytes);
}

inline std::string Cut(std::string bytes, std::size_t k) {
  bytes.resize(bytes.size() - k);
  return bytes;
}

}  // namespace riff_bytes
