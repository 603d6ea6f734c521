/*
 * Checks how a RIFF reader moves from chunk to chunk over bytes in memory. Chunk builds the input,
 * and Walk alternates ReadChunkHeader and SkipChunkData on one source, so the position left by one
 * call is where the next begins. The text Walk returns records the codes met and the reason it
 * stopped.
 */
#include "base/riff_chunk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The stated size, written low byte first, is independent of the bytes that follow, so a chunk can
// claim 100 bytes and hold 4, or carry a pad byte its size leaves out.
Bytes Chunk(std::string_view code, std::uint32_t size, std::size_t data_bytes) {
  Bytes out(code.begin(), code.end());
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(size >> shift));
  out.resize(out.size() + data_bytes, 0xAA);
  return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The codes a walk from the start meets, and how it ends.
std::string Walk(const Bytes& bytes) {
  base::SpanSource source(bytes);
  std::string seen;
  base::ChunkHeader header;
  for (;;) {
    const base::HeaderRead read = base::ReadChunkHeader(source, header);
    if (read == base::HeaderRead::kEnd) return seen + "end";
    if (read == base::HeaderRead::kCut) return seen + "cut";
    seen += std::string(header.code.view()) + " ";
    if (!base::SkipChunkData(source, header.size)) return seen + "too far";
  }
}

TEST(RiffChunk, AWalkStepsOverEachChunkAndThePadByteOfAnOddOne) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* walk;
  };
  // Each code keeps its own blank before the separator, hence two spaces after "fmt". Skipping
  // past the end succeeds and the next read reports the end; only a position beyond 32 bits stops
  // the skip.
  const Case cases[] = {
      {"even sizes", Chunk("fmt ", 4, 4) + Chunk("data", 2, 2), "fmt  data end"},
      {"an odd size and its pad byte", Chunk("odd ", 3, 4) + Chunk("data", 0, 0), "odd  data end"},
      {"a header cut by the end", Chunk("fmt ", 0, 0) + Bytes{'d', 'a', 't'}, "fmt  cut"},
      {"data running past the end", Chunk("data", 100, 4), "data end"},
      {"a size past the 32-bit positions", Chunk("big ", 0xFFFFFFFFu, 0), "big  too far"},
      {"nothing", Bytes{}, "end"},
  };
  for (const Case& c : cases) EXPECT_EQ(Walk(c.bytes), c.walk) << c.what;
}

// The two size bytes present are the low ones, so 0x34 and 0x12 give 0x1234, and the cut header is
// still consumed, leaving the position at 6.
TEST(RiffChunk, ACutHeaderKeepsWhatItHoldsAndZeroesTheRest) {
  const Bytes bytes{'d', 'a', 't', 'a', 0x34, 0x12};
  base::SpanSource source(bytes);
  base::ChunkHeader header;
  EXPECT_EQ(base::ReadChunkHeader(source, header), base::HeaderRead::kCut);
  EXPECT_EQ(header.code, base::MakeFourCC("data"));
  EXPECT_EQ(header.size, 0x1234u);
  EXPECT_EQ(source.Position(), 6u);
}

}  // namespace
