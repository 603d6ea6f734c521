/*
 * Checks RIFF and WAV bytes and returns the first problem as text, or an empty string. WavProblem
 * runs RiffProblem first, which walks the chunks through ChunksProblem, and only then looks at
 * fixed header offsets. The little-endian readers check no bounds, so each caller must have proved
 * the length beforehand.
 */
#include "riff_check.h"

#include <cstdint>

namespace fuzz {

namespace {

std::uint32_t Le32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

std::uint16_t Le16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

// The chunks of bytes[from, to): each header whole, each chunk with its pad byte inside.
std::string ChunksProblem(std::string_view bytes, std::size_t from, std::size_t to, int depth) {
  std::size_t at = from;
  while (at < to) {
    if (to - at < 8) return "a chunk header cut at " + std::to_string(at);
    const std::uint64_t size = Le32(bytes, at + 4);
    // An odd size takes a pad byte: size 5 at 12 ends at 26. The sum is 64-bit, so a size near 4
    // GiB cannot wrap and pass the next test.
    const std::uint64_t end = at + 8 + size + (size & 1);
    if (end > to) return "a chunk at " + std::to_string(at) + " runs past its container";
    // Only top-level LISTs are entered, so the recursion goes one level deep. The inner range
    // starts after the list type and leaves out the pad byte.
    if (bytes.substr(at, 4) == "LIST" && depth == 0) {
      if (size < 4) return "a LIST without a list type at " + std::to_string(at);
      std::string inner = ChunksProblem(bytes, at + 12, at + 8 + size, depth + 1);
      if (!inner.empty()) return "in the LIST at " + std::to_string(at) + ": " + inner;
    }
    at = end;
  }
  return {};
}

}  // namespace

std::string RiffProblem(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF") return "no RIFF header";
  // The length test above keeps this subtraction from wrapping below zero.
  if (Le32(bytes, 4) != bytes.size() - 8)
    return "form size " + std::to_string(Le32(bytes, 4)) + " in a file of " +
           std::to_string(bytes.size()) + " bytes";
  return ChunksProblem(bytes, 12, bytes.size(), 0);
}

std::string WavProblem(std::string_view bytes) {
  if (std::string riff = RiffProblem(bytes); !riff.empty()) return riff;
  if (bytes.size() < 44) return "shorter than a WAV header";
  if (bytes.substr(8, 8) != std::string_view("WAVEfmt ", 8) || Le32(bytes, 16) != 16)
    return "no 16-byte format chunk";
  if (Le16(bytes, 20) != 1 || Le16(bytes, 34) != 16) return "not 16-bit PCM";
  const std::uint32_t channels = Le16(bytes, 22);
  // For stereo at 44100 the block align is 4 and the byte rate 176400. The cast cuts the product
  // to the field's 16 bits.
  if (Le16(bytes, 32) != static_cast<std::uint16_t>(channels * 2) ||
      Le32(bytes, 28) != Le32(bytes, 24) * channels * 2)
    return "block align or byte rate do not follow from rate and channels";
  if (bytes.substr(36, 4) != "data") return "no data chunk at 36";
  const std::uint64_t data_end = 44 + std::uint64_t{Le32(bytes, 40)};
  const std::uint64_t after = data_end + (data_end & 1);
  if (after > bytes.size()) return "the data chunk runs past the end";
  if (after < bytes.size() && bytes.substr(after, 4) != "LIST") return "something after the data";
  // These four bytes exist: the chunk walk has already refused a cut header and a LIST shorter
  // than 4.
  if (after < bytes.size() && bytes.substr(after + 8, 4) != "INFO")
    return "a LIST that is not INFO";
  return {};
}

}  // namespace fuzz
