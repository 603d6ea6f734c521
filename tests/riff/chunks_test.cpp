/*
 * Builds small RIFF files in an in-memory DOS, runs the chunk functions on them and compares the
 * resulting bytes, sizes and positions. The functions take a file name and work on the file
 * itself, so every test goes from Put through one or more calls to Bytes or to the output
 * arguments. Errors are reported through runtime globals, which the fixture clears before each
 * test; after it, no error, open handle or file guard may be left over.
 */
#include "riff/chunks.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "fakes/fake_machine.h"
#include "riff_bytes.h"
#include "runtime/library_state.h"

namespace {

using namespace riff_bytes;

constexpr const char* kName = "C:\\TAKE.WAV";

class ChunksTest : public ::testing::Test {
 protected:
  // The result of IoResult is dropped on purpose: the call is made to clear an error left pending
  // by earlier code.
  void SetUp() override {
    runtime::IoResult();
    runtime::LastFileError = 0;
  }
  void TearDown() override {
    EXPECT_EQ(runtime::IoResult(), 0) << "an operation left an error pending";
    EXPECT_EQ(fake.dos().OpenHandles(), 0);
    EXPECT_EQ(runtime::FileGuardDepth(), 0);
  }
  void Put(const std::string& bytes) { fake.dos().AddFile(kName, bytes); }
  // A missing file gives a text that no test expects, so it shows up as a plain mismatch.
  std::string Bytes() { return fake.dos().FileBytes(kName).value_or("<missing>"); }
  fakes::FakeMachine fake;
};

// The size is read from the header and not worked out from the length: a 20-byte file that stores
// 500 gives 500. Anything without a complete, upper-case RIFF header gives -1, as does a missing
// file.
TEST_F(ChunksTest, FormSizeIsTheStoredValueOfARiffFile) {
  const struct {
    const char* what;
    std::string bytes;
    std::int32_t size;
  } cases[] = {
      {"20 bytes holding 500", "RIFF" + Le32(500) + std::string(12, 'x'), 500},
      {"lower-case riff", "riff" + Le32(500) + std::string(12, 'x'), -1},
      {"other form", "RIFX" + Le32(500), -1},
      {"6 bytes", std::string("RIFF\x01\x02", 6), -1},
      {"empty", "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put(c.bytes);
    EXPECT_EQ(riff::RiffFormSize(kName), c.size);
  }
  EXPECT_EQ(riff::RiffFormSize("C:\\MISSING.WAV"), -1);
}

// 8 header bytes and 37 others make 45; the zero byte brings the file to 46 and the stored size to
// 38. A file that is not RIFF keeps every byte.
TEST_F(ChunksTest, WriteFormSizeMakesAnOddSizeEvenWithAZeroByte) {
  Put("RIFF" + Le32(0) + std::string(37, 'x'));
  riff::WriteRiffFormSize(kName, 37);
  ASSERT_EQ(Bytes().size(), 46u);
  EXPECT_EQ(ReadLe32(Bytes(), 4), 38);
  EXPECT_EQ(Bytes().back(), '\0');

  const std::string other = "RIFX" + std::string(41, 'x');
  Put(other);
  riff::WriteRiffFormSize(kName, 37);
  EXPECT_EQ(Bytes(), other);
}

TEST_F(ChunksTest, FixFormSizeFollowsTheFileLength) {
  // Seven bytes are too few for the 8-byte header, so nothing is written.
  Put("RIFF\x01\x02\x03");
  riff::FixRiffFormSize(kName);
  EXPECT_EQ(Bytes(), "RIFF\x01\x02\x03");

  // The stored 7 is ignored: 8 + 93 = 101 bytes is odd, a pad byte makes it 102, and 102 - 8 = 94
  // is stored.
  Put("RIFF" + Le32(7) + std::string(93, 'x'));
  riff::FixRiffFormSize(kName);
  ASSERT_EQ(Bytes().size(), 102u);
  EXPECT_EQ(ReadLe32(Bytes(), 4), 94);
}

TEST_F(ChunksTest, AppendsPadAnOddFileOnlyBeforeAHeader) {
  // This file has 13 bytes, so a zero byte goes in to start the header at an even offset; the size
  // 3 is stored as given.
  Put("RIFF" + Le32(0) + "WAVE" + "x");
  riff::AppendChunkHeader(kName, "data", 3);
  EXPECT_EQ(Bytes(), "RIFF" + Le32(0) + "WAVE" + "x" + std::string(1, '\0') + "data" + Le32(3));

  // A bare code gets no pad even after 3 bytes, but is itself filled with spaces to four
  // characters.
  Put("abc");
  riff::AppendFourCC(kName, "ab");
  EXPECT_EQ(Bytes(), "abcab  ");
}

TEST_F(ChunksTest, RemoveInfoListCutsFromTheListToTheEnd) {
  const std::string fmt = Chunk("fmt ", std::string(16, 'f'));
  const std::string info = List("INFO", Text("ICMT", "abc"));
  const std::string adtl = List("adtl", Chunk("labl", "xyz"));
  // The walk looks inside other lists too: an INFO list within adtl is cut out, while the outer
  // header keeps the size it had. Without an INFO list only the form size changes, here from 999
  // to the real one.
  const struct {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"no list: only the form size", Riff(fmt + Chunk("data", "abc"), 999),
       Riff(fmt + Chunk("data", "abc"))},
      {"list and everything after it", Riff(fmt + info + Chunk("data", "abcd")), Riff(fmt)},
      {"other list kept", Riff(adtl + fmt), Riff(adtl + fmt)},
      {"nested in another list", Riff(fmt + List("adtl", info)),
       Riff(fmt + "LIST" + Le32(static_cast<std::int32_t>(4 + info.size())) + "adtl")},
      {"odd chunk stepped over with its pad", Riff(Chunk("odd ", "abc") + info),
       Riff(Chunk("odd ", "abc"))},
      {"not riff", "RIFX" + Le32(0) + "WAVE" + info, "RIFX" + Le32(0) + "WAVE" + info},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put(c.before);
    riff::RemoveInfoList(kName);
    EXPECT_EQ(Bytes(), c.after);
  }
}

// Damaged chunk sizes must end the walk, never loop or cut in the wrong place.
TEST_F(ChunksTest, DamagedSizesEndTheWalks) {
  const std::string info = List("INFO", Text("ICMT", "abc"));
  const struct {
    const char* what;
    std::string bytes;
    std::uint16_t find_error;
  } cases[] = {
      {"size -8 leads back to its own header", Riff(ChunkWithSize("bad ", -8, "") + info), 0},
      {"size -1", Riff(ChunkWithSize("bad ", -1, "") + info), 0},
      {"smallest size", Riff(ChunkWithSize("bad ", std::numeric_limits<std::int32_t>::min(), "")),
       0},
      {"largest size", Riff(ChunkWithSize("big ", std::numeric_limits<std::int32_t>::max(), "ab")),
       0},
      {"past the end", Riff(ChunkWithSize("big ", 1000, "ab") + info), 0},
      {"cut header", Cut(Riff(Chunk("fmt ", "abcd") + "data" + Le32(2)), 2), runtime::kIoShortRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put(c.bytes);
    std::uint32_t size = 77;
    std::uint32_t position = 88;
    riff::FindChunk(kName, "data", size, position);
    // In a RIFF file without the chunk the size becomes 0 and the position keeps the caller's
    // value.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(position, 88u);
    EXPECT_EQ(runtime::LastFileError, c.find_error);

    riff::RemoveInfoList(kName);
    const std::string after = Bytes();
    // The first 8 bytes are left out because the form size among them may have been corrected.
    EXPECT_EQ(after.substr(8), c.bytes.substr(8, after.size() - 8)) << "nothing is cut";
  }
}

// The "abc" chunk takes a pad byte, and the "data" inside the INFO list is passed over. The
// position found is that of the chunk's first content byte, not of its header.
TEST_F(ChunksTest, FindChunkStepsOverOddChunksAndTheTopLevelOnly) {
  const std::string bytes =
      Riff(Chunk("odd ", "abc") + List("INFO", Chunk("data", "no")) + Chunk("data", "12345"));
  Put(bytes);
  std::uint32_t size = 55;
  std::uint32_t position = 55;
  riff::FindChunk(kName, "data", size, position);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(position, bytes.find("12345"));
  EXPECT_EQ(runtime::LastFileError, 0);

  size = position = 55;
  riff::FindChunk(kName, "odd", size, position);  // "odd " is there; a 3-character code is not
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(position, 55u);
}

// Not RIFF and not there both leave size and position alone; only LastFileError tells them apart.
TEST_F(ChunksTest, FindChunkOnOtherFilesChangesNothing) {
  Put("RIFX" + Le32(4) + "WAVE" + Chunk("data", "ab"));
  std::uint32_t size = 7;
  std::uint32_t position = 9;
  riff::FindChunk(kName, "data", size, position);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(position, 9u);
  EXPECT_EQ(runtime::LastFileError, 0);

  riff::FindChunk("C:\\MISSING.WAV", "data", size, position);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(position, 9u);
  EXPECT_NE(runtime::LastFileError, 0);
}

TEST_F(ChunksTest, FindChunkReadsAReadOnlyFileWithReadOnlyOpenMode) {
  Put(Riff(Chunk("data", "ab")));
  fake.dos().SetReadOnly(kName);
  // OpenMode is a global that later tests share, so it goes back to 2 straight after the call.
  runtime::OpenMode = 0;
  std::uint32_t size = 0;
  std::uint32_t position = 0;
  riff::FindChunk(kName, "data", size, position);
  runtime::OpenMode = 2;
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(size, 2u);
  // 12 bytes of RIFF header and form type, then 8 of chunk header.
  EXPECT_EQ(position, 20u);
}

}  // namespace
