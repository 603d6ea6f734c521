// Little-endian fields and RIFF chunks as the tests build and read them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace support {

inline std::string Le16(std::uint16_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

// The low 32 bits, whatever the value's type was: sizes that are negative or too
// large for a field are written as such.
inline std::string Le32(std::uint32_t v) {
  return Le16(static_cast<std::uint16_t>(v)) + Le16(static_cast<std::uint16_t>(v >> 16));
}

inline std::uint16_t At16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes.at(at)) |
                                    static_cast<std::uint8_t>(bytes.at(at + 1)) << 8);
}

inline std::uint32_t At32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes.at(at + i));
  return v;
}

// A 32-bit field read as the signed size a RIFF reader sees.
inline std::int32_t ReadLe32(std::string_view bytes, std::size_t at) {
  return static_cast<std::int32_t>(At32(bytes, at));
}

// A chunk with its real size and a pad byte when the size is odd.
inline std::string Chunk(std::string_view code, std::string_view data) {
  std::string out = std::string(code) + Le32(static_cast<std::uint32_t>(data.size()));
  out += data;
  if (data.size() % 2) out += '\0';
  return out;
}

// "RIFF", the form size (length - 8 unless given), "WAVE", the chunks.
inline std::string Riff(std::string_view chunks, std::int32_t form_size = -1) {
  const auto size = form_size >= 0 ? form_size : static_cast<std::int32_t>(chunks.size() + 4);
  return "RIFF" + Le32(static_cast<std::uint32_t>(size)) + "WAVE" + std::string(chunks);
}

}  // namespace support
