/*
 * Reads RIFF chunk headers from a byte source and steps over the data between them; a walk
 * alternates ReadChunkHeader and SkipChunkData, which share nothing but the source's position.
 */
#include "base/riff_chunk.h"

#include <algorithm>
#include <limits>

#include "base/little_endian.h"

namespace base {

void SpanSource::Read(std::uint8_t* out, std::uint16_t count) {
  // A seek may have passed the end, where the unsigned subtraction would wrap.
  const std::size_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  const std::size_t taken = std::min<std::size_t>(count, left);
  std::copy_n(bytes_.begin() + position_, taken, out);
  position_ += static_cast<std::uint32_t>(taken);
}

HeaderRead ReadChunkHeader(ByteSource& source, ChunkHeader& header) {
  header = ChunkHeader{};
  const std::uint32_t size = source.Size();
  const std::uint32_t position = source.Position();
  const std::uint32_t left = size > position ? size - position : 0;
  if (left == 0) return HeaderRead::kEnd;
  // Zeroed first because Read leaves the bytes it lacks unwritten.
  std::array<std::uint8_t, kChunkHeaderSize> bytes{};
  source.Read(bytes.data(), bytes.size());
  for (std::size_t i = 0; i < header.code.bytes.size(); ++i)
    header.code.bytes[i] = static_cast<char>(bytes[i]);
  header.size = GetLe32(&bytes[4]);
  // Judged by the count taken before the read, since Read reports nothing.
  return left < std::uint32_t{kChunkHeaderSize} ? HeaderRead::kCut : HeaderRead::kWhole;
}

// With the position at 8 after a header and a size of 5, the next header is at 14.
bool SkipChunkData(ByteSource& source, std::uint32_t size) {
  // Past the largest position the walk would wrap back to a header already read.
  const std::uint64_t next = source.Position() + PaddedChunkSize(size);
  if (next > std::numeric_limits<std::uint32_t>::max()) return false;
  source.Seek(static_cast<std::uint32_t>(next));
  return true;
}

}  // namespace base
