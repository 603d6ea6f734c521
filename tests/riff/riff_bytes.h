// Byte builders for RIFF files in tests, damaged ones included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace riff_bytes {

inline std::string Le32(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

inline std::int32_t ReadLe32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return static_cast<std::int32_t>(v);
}

// A chunk with its real size and a pad byte when the size is odd.
inline std::string Chunk(std::string_view code, std::string_view data) {
  std::string out = std::string(code) + Le32(static_cast<std::int32_t>(data.size()));
  out += data;
  if (data.size() % 2) out += '\0';
  return out;
}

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

// "RIFF", the form size (length - 8 unless given), "WAVE", the chunks.
inline std::string Riff(std::string_view chunks, std::int32_t form_size = -1) {
  const auto size = form_size >= 0 ? form_size : static_cast<std::int32_t>(chunks.size() + 4);
  return "RIFF" + Le32(size) + "WAVE" + std::string(chunks);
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
