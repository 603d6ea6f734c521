// Little-endian 16- and 32-bit fields in byte buffers: the layout of every number in the
// program's files (RIFF, WAV, OBW) and of the screen's image blocks.
#pragma once

#include <cstdint>

namespace base {

constexpr std::uint16_t GetLe16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

constexpr std::uint32_t GetLe32(const std::uint8_t* at) {
  return GetLe16(at) | static_cast<std::uint32_t>(GetLe16(at + 2)) << 16;
}

constexpr void PutLe16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr void PutLe32(std::uint8_t* at, std::uint32_t value) {
  PutLe16(at, static_cast<std::uint16_t>(value));
  PutLe16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace base
