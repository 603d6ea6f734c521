// RIFF chunks read from a byte source: one chunk-header reader and one step past a
// chunk's data with the format's pad byte, for every walk over chunks (the program's
// files through its file layer, bytes already in memory, the native tools' files).
// Positions and sizes are RIFF's unsigned 32 bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace base {

// A four-character code, compared byte for byte (case-sensitive).
struct FourCC {
  std::array<char, 4> bytes{};
  constexpr std::string_view view() const { return {bytes.data(), bytes.size()}; }
  friend constexpr bool operator==(const FourCC&, const FourCC&) = default;
};

// The characters of the text from the left, blank-filled to 4 (longer texts are cut).
constexpr FourCC MakeFourCC(std::string_view text) {
  FourCC code{{' ', ' ', ' ', ' '}};
  for (std::size_t i = 0; i < text.size() && i < code.bytes.size(); ++i) code.bytes[i] = text[i];
  return code;
}

inline constexpr std::int32_t kChunkHeaderSize = 8;  // code, size

struct ChunkHeader {
  FourCC code;
  std::uint32_t size = 0;  // data bytes, without the header and the pad byte
};

enum class HeaderRead : std::uint8_t {
  kWhole,  // all 8 bytes
  kEnd,    // the source ended before the header
  kCut,    // the source ended inside the header; the bytes not there are 0
};

// Where the bytes come from. A read takes the bytes at the position and moves past them;
// what the source does not hold (past its end, or failing) is left unwritten, and what
// that means (a pending error, nothing) is the source's own. A seek may pass the end.
class ByteSource {
 public:
  virtual std::uint32_t Size() = 0;
  virtual std::uint32_t Position() = 0;
  virtual void Seek(std::uint32_t position) = 0;
  virtual void Read(std::uint8_t* out, std::uint16_t count) = 0;

 protected:
  ByteSource() = default;
  ByteSource(const ByteSource&) = default;
  ByteSource& operator=(const ByteSource&) = default;
  ~ByteSource() = default;
};

// Bytes in memory (at most 4 GB).
class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint32_t Size() override { return static_cast<std::uint32_t>(bytes_.size()); }
  std::uint32_t Position() override { return position_; }
  void Seek(std::uint32_t position) override { position_ = position; }
  void Read(std::uint8_t* out, std::uint16_t count) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint32_t position_ = 0;
};

// The chunk header at the source's position.
HeaderRead ReadChunkHeader(ByteSource& source, ChunkHeader& header);
// A chunk's data with its pad byte: an odd size is followed by one byte more.
constexpr std::uint64_t PaddedChunkSize(std::uint32_t size) {
  return std::uint64_t{size} + (size & 1);
}
// Moves past the data of the chunk whose header was just read, and its pad byte. False,
// without moving, when that would pass the largest 32-bit position: the walk must end
// there.
bool SkipChunkData(ByteSource& source, std::uint32_t size);

}  // namespace base
