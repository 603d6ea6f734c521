// Little-endian fields and RIFF chunks as the tests build and read them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/little_endian.h"

namespace support {

inline std::string Le16(std::uint16_t v) {
  std::uint8_t bytes[2];
  base::PutLe16(bytes, v);
  return {bytes, bytes + 2};
}

// The low 32 bits, whatever the value's type was: sizes that are negative or too
// large for a field are written as such.
inline std::string Le32(std::uint32_t v) {
  std::uint8_t bytes[4];
  base::PutLe32(bytes, v);
  return {bytes, bytes + 4};
}

// The field at `at`; one that does not fit in `bytes` throws, failing the test.
inline std::uint16_t At16(std::string_view bytes, std::size_t at) {
  return base::GetLe16(reinterpret_cast<const std::uint8_t*>(&bytes.at(at + 1)) - 1);
}

inline std::uint32_t At32(std::string_view bytes, std::size_t at) {
  return base::GetLe32(reinterpret_cast<const std::uint8_t*>(&bytes.at(at + 3)) - 3);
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
