#include "driver/envelope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_machine.h"
#include "host/dos.h"
#include "runtime/file_layer.h"
#include "support/big_file_dos.h"
#include "support/bytes.h"

namespace {

using support::At32;
using support::Le16;
using support::Le32;

// A canonical 44-byte-header WAV; `claimed` overrides the data length field.
std::string Wav(std::uint32_t rate, std::uint16_t channels, const std::vector<std::int16_t>& pcm,
                std::string trailer = "", std::int64_t claimed = -1) {
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(pcm.size() * 2);
  std::string s = "RIFF" + Le32(36 + data_bytes) + "WAVEfmt " + Le32(16) + Le16(1) +
                  Le16(channels) + Le32(rate) + Le32(rate * 2 * channels) +
                  Le16(static_cast<std::uint16_t>(2 * channels)) + Le16(16) + "data" +
                  Le32(claimed < 0 ? data_bytes : static_cast<std::uint32_t>(claimed));
  for (std::int16_t v : pcm) s += Le16(static_cast<std::uint16_t>(v));
  return s + trailer;
}

class EnvelopeTest : public ::testing::Test {
 protected:
  std::string Run(const std::string& wav, std::uint16_t rate) {
    fake_.dos().AddFile("C:\\A\\X.WAV", wav);
    driver::ComputeEnvelope("C:\\A\\X.WAV", "C:\\A\\X.OBW", rate, "X", "X");
    auto obw = fake_.dos().FileBytes("C:\\A\\X.OBW");
    EXPECT_TRUE(obw.has_value());
    return obw.value_or("");
  }
  void SetUp() override { fake_.dos().AddDirectory("C:\\A"); }
  fakes::FakeMachine fake_;
};

TEST_F(EnvelopeTest, OneSecondAt44100GivesAHundredPeaksAndTheFinalHeader) {
  std::vector<std::int16_t> pcm(44100 * 2, 1000);
  const std::string obw = Run(Wav(44100, 2, pcm), 44100);
  ASSERT_EQ(obw.size(), 228u);
  EXPECT_EQ(obw.substr(0, 4), "levl");
  EXPECT_EQ(At32(obw, 4), 220u);          // chunk size
  EXPECT_EQ(At32(obw, 8), 0u);            // version
  EXPECT_EQ(At32(obw, 12), 1u);           // one byte per point
  EXPECT_EQ(At32(obw, 16), 1u);           // positive peak only
  EXPECT_EQ(At32(obw, 20), 441u);         // frames per block
  EXPECT_EQ(At32(obw, 24), 1u);           // peak channels
  EXPECT_EQ(At32(obw, 28), 101u);         // peak frames: one more than the peak bytes
  EXPECT_EQ(At32(obw, 32), 0xFFFFFFFFu);  // peak of peaks not determined
  EXPECT_EQ(At32(obw, 36), 128u);         // offset of the peak data
  EXPECT_EQ(obw.substr(40, 88), std::string(88, '\0'));
  EXPECT_EQ(obw.substr(128), std::string(100, static_cast<char>(1000 / 256)));
}

TEST_F(EnvelopeTest, NoWholeBlockLeavesTheHeaderAlone) {
  std::vector<std::int16_t> pcm(500, 20000);  // 1000 bytes, less than one 1764-byte block
  const std::string obw = Run(Wav(44100, 2, pcm), 44100);
  ASSERT_EQ(obw.size(), 128u);
  EXPECT_EQ(At32(obw, 4), 120u);
  EXPECT_EQ(At32(obw, 28), 1u);
}

TEST_F(EnvelopeTest, PeakBytesScaleThePositivePeakOfEitherChannel) {
  struct Row {
    const char* name;
    std::int16_t left, right;
    char expected;
  } rows[] = {
      {"full scale right", 0, 32767, 127},
      {"255 gives 0", 255, 0, 0},
      {"256 gives 1", 256, 0, 1},
      {"silence", 0, 0, 0},
      {"negative only", -32768, -5, 0},
      {"left larger", 12800, 256, 50},
      {"loud negative only", -32768, -30000, 0},
  };
  std::vector<std::int16_t> pcm;
  for (const Row& r : rows)
    for (int f = 0; f < 480; ++f) {
      // One loud frame in the middle of each block: the peak, not the average, counts.
      const bool loud = f == 240;
      pcm.push_back(loud ? r.left : std::min<std::int16_t>(r.left, 0));
      pcm.push_back(loud ? r.right : std::min<std::int16_t>(r.right, 0));
    }
  const std::string obw = Run(Wav(48000, 2, pcm), 48000);
  ASSERT_EQ(obw.size(), 128u + std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(obw[128 + i], rows[i].expected);
  }
}

TEST_F(EnvelopeTest, BlocksAreTheRateDiv100WithTheRemainderDropped) {
  std::vector<std::int16_t> pcm(22050 * 2, 0);  // one second at 22050 Hz: 100 blocks of 220
  const std::string obw = Run(Wav(22050, 2, pcm), 22050);
  EXPECT_EQ(At32(obw, 20), 220u);
  EXPECT_EQ(obw.size(), 128u + 100u);
  EXPECT_EQ(At32(obw, 28), 22050u / 220u + 1);
}

TEST_F(EnvelopeTest, ARateAbove48000IsReadInPiecesOfTheBlockBuffer) {
  // 64000 Hz: blocks of 640 stereo frames, more than the block buffer's 480. The peak
  // sits at the end of the second block, past the buffer's first fill.
  std::vector<std::int16_t> pcm(640 * 2 * 2, 0);
  pcm[(640 + 600) * 2 + 1] = 32767;
  const std::string obw = Run(Wav(64000, 2, pcm), 64000);
  ASSERT_EQ(obw.size(), 128u + 2u);
  EXPECT_EQ(At32(obw, 20), 640u);
  EXPECT_EQ(obw[128], 0);
  EXPECT_EQ(obw[129], 127);
}

TEST_F(EnvelopeTest, MonoFramesAreTwoBytes) {
  // One second of mono at 32000 Hz: 100 blocks of 320 frames, not 50 blocks of stereo pairs.
  std::vector<std::int16_t> pcm(32000, 0);
  for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = i < 16000 ? 0 : 25600;
  const std::string obw = Run(Wav(32000, 1, pcm), 32000);
  ASSERT_EQ(obw.size(), 128u + 100u);
  EXPECT_EQ(At32(obw, 28), 101u);
  EXPECT_EQ(obw[128 + 49], 0);
  EXPECT_EQ(obw[128 + 50], 100);
}

TEST_F(EnvelopeTest, OnlyTheDataChunkIsRead) {
  std::vector<std::int16_t> pcm(441 * 2 * 3, 0);
  // A description chunk full of large bytes after the audio must not turn into peaks.
  const std::string list =
      "LIST" + Le32(4 + 8 + 1764) + "INFOICMT" + Le32(1764) + std::string(1764, '\x7f');
  const std::string obw = Run(Wav(44100, 2, pcm, list), 44100);
  EXPECT_EQ(obw.substr(128), std::string(3, '\0'));
}

TEST_F(EnvelopeTest, ADataLengthPastTheEndGivesPeaksForWholeBlocksOnly) {
  std::vector<std::int16_t> pcm(441 * 2 * 2 + 10, 5120);  // two whole blocks and a little
  const std::string obw = Run(Wav(44100, 2, pcm, "", 1764 * 10), 44100);
  EXPECT_EQ(obw.substr(128), std::string(2, 20));
}

TEST_F(EnvelopeTest, AnOlderLongerEnvelopeLeavesNoBytesBehind) {
  fake_.dos().AddFile("C:\\A\\X.OBW", std::string(5000, 'x'));
  std::vector<std::int16_t> pcm(441 * 2, 0);
  const std::string obw = Run(Wav(44100, 2, pcm), 44100);
  EXPECT_EQ(obw.size(), 129u);
}

TEST_F(EnvelopeTest, ThePeakCountsWhereverItLiesInTheBlock) {
  // One block each, silence but one sample: the first and last of a block, both sides of
  // every 64-sample step, and the tail of a block that is no whole number of them.
  struct Row {
    std::uint32_t rate;
    std::uint16_t channels;
    int at;  // sample index in the block
  } rows[] = {{44100, 2, 0},   {44100, 2, 63},  {44100, 2, 64},  {44100, 2, 831},
              {44100, 2, 832}, {44100, 2, 881}, {48000, 2, 959}, {32000, 1, 0},
              {32000, 1, 255}, {32000, 1, 256}, {32000, 1, 319}, {22050, 2, 439}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.rate) + " Hz, sample " + std::to_string(r.at));
    const std::size_t block = r.rate / 100 * r.channels;
    std::vector<std::int16_t> pcm(block * 2, -7);
    pcm[block + static_cast<std::size_t>(r.at)] = 25600;  // in the second block
    pcm[block - 1] = 512;                                 // the first block's own last sample
    const std::string obw = Run(Wav(r.rate, r.channels, pcm), static_cast<std::uint16_t>(r.rate));
    ASSERT_EQ(obw.size(), 130u);
    EXPECT_EQ(obw[128], 2);
    EXPECT_EQ(obw[129], 100);
  }
}

// A code left pending by an earlier step is not the open's answer: the existing OBW
// keeps its peak bytes behind the new header.
TEST_F(EnvelopeTest, HeaderWriteSeesOnlyItsOwnOpen) {
  const std::string old = std::string(128, 'h') + "peaks";
  fake_.dos().AddFile("C:\\A\\X.OBW", old);
  runtime::DataFile missing;
  runtime::Assign(missing, "C:\\A\\NONE.WAV");
  runtime::Reset(missing, 1);  // leaves 2 pending
  driver::ObwHeader header;
  driver::InitObwHeader(header);
  EXPECT_EQ(driver::WriteObwHeader(header, "C:\\A\\X.OBW"), 0);
  const std::string obw = fake_.dos().FileBytes("C:\\A\\X.OBW").value_or("");
  ASSERT_EQ(obw.size(), old.size());
  EXPECT_EQ(obw.substr(0, 4), "levl");
  EXPECT_EQ(obw.substr(128), "peaks");
  EXPECT_EQ(runtime::IoResult(), 0);
}

// The computation tells its caller when the OBW could not be written whole, and whether
// the OBW is its own: what stands where it goes and cannot be made an OBW is not.
TEST_F(EnvelopeTest, OutcomeIsTheFirstCodeThatKeptTheObwFromBeingWritten) {
  const struct {
    const char* name;
    std::optional<std::uint64_t> disk_free;  // after the WAV is in place
    const char* in_the_way;                  // "read-only", "directory" at the OBW's name
    bool wav;                                // the WAV is there
    std::uint16_t result;
    bool created;
  } rows[] = {
      {"room enough", {}, "", true, 0, true},
      {"no room for the header", 100, "", true, runtime::kIoShortWrite, true},
      {"no room for the peaks", 128 + 10, "", true, runtime::kIoShortWrite, true},
      {"a write-protected OBW", {}, "read-only", true, host::kErrorAccessDenied, false},
      {"a directory of the OBW's name", {}, "directory", true, host::kErrorAccessDenied, false},
      {"the WAV gone", {}, "", false, host::kErrorFileNotFound, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fakes::FakeMachine fake;
    fake.dos().AddDirectory("C:\\A");
    if (row.wav)
      fake.dos().AddFile("C:\\A\\X.WAV", Wav(48000, 2, std::vector<std::int16_t>(48000 * 2, 300)));
    const std::string in_the_way = row.in_the_way;
    if (in_the_way == "read-only") {
      fake.dos().AddFile("C:\\A\\X.OBW", "theirs");
      fake.dos().SetReadOnly("C:\\A\\X.OBW");
    } else if (in_the_way == "directory") {
      fake.dos().AddDirectory("C:\\A\\X.OBW");
    }
    fake.dos().disk_free = row.disk_free;
    const driver::EnvelopeResult result =
        driver::ComputeEnvelope("C:\\A\\X.WAV", "C:\\A\\X.OBW", 48000, "X", "X");
    EXPECT_EQ(result.code, row.result);
    EXPECT_EQ(result.created, row.created);
    fake.dos().disk_free.reset();
    EXPECT_EQ(runtime::IoResult(), 0);
    if (in_the_way == "read-only") {
      EXPECT_EQ(fake.dos().FileBytes("C:\\A\\X.OBW"), "theirs");
    }
  }
}

// A WAV past 2 GB: the header's counts come from its unsigned sizes. The disk holds a
// hole instead of the gigabytes, and it reads as the end, so only its first block counts.
TEST(EnvelopeOfALargeWav, CountsFramesOfTheUnsignedDataLength) {
  fakes::FakeMachine fake;
  constexpr std::uint64_t kHole = 3'000'000'000;
  auto owned = std::make_unique<support::BigFileDos>("C:\\A\\BIG.WAV", 44 + 1920, kHole);
  support::BigFileDos& dos = *owned;
  fake.machine().dos = std::move(owned);
  const auto data = static_cast<std::uint32_t>(1920 + kHole + 1920);
  dos.AddFile("C:\\A\\BIG.WAV", Wav(48000, 2, std::vector<std::int16_t>(960 * 2, 512), "", data) +
                                    std::string(1920, '\x7F'));
  ASSERT_EQ(driver::ComputeEnvelope("C:\\A\\BIG.WAV", "C:\\A\\BIG.OBW", 48000, "B", "B").code, 0);
  const std::string obw = dos.FileBytes("C:\\A\\BIG.OBW").value_or("");
  ASSERT_EQ(obw.size(), 129u);
  EXPECT_EQ(At32(obw, 28), data / 4 / 480 + 1);  // past 2^31 bytes, counted right
  EXPECT_EQ(static_cast<std::uint8_t>(obw[128]), 2);
}

}  // namespace

TEST_F(EnvelopeTest, HeaderReadBackFromTheFileIsTheHeaderWritten) {
  std::vector<std::int16_t> pcm(44100 * 2, 1000);
  const std::string obw = Run(Wav(44100, 2, pcm), 44100);
  ASSERT_GE(obw.size(), driver::kObwHeaderSize);
  driver::ObwHeaderBytes bytes{};
  std::memcpy(bytes.data(), obw.data(), bytes.size());
  const driver::ObwHeader header = driver::HeaderFromBytes(bytes);
  EXPECT_EQ(std::string(header.chunk_id.data(), 4), "levl");
  EXPECT_EQ(header.chunk_size, 220u);
  EXPECT_EQ(header.point_format, 1u);
  EXPECT_EQ(header.points_per_value, 1u);
  EXPECT_EQ(header.block_size, 441u);
  EXPECT_EQ(header.peak_channels, 1u);
  EXPECT_EQ(header.peak_frames, 101u);
  EXPECT_EQ(header.peak_of_peaks, 0xFFFFFFFFu);
  EXPECT_EQ(header.peak_data_offset, 128u);
  // Every field in its place: distinct values survive the way there and back.
  driver::ObwHeader odd{};
  odd.chunk_id = {'a', 'b', 'c', 'd'};
  std::uint32_t value = 0x01020304;
  for (std::uint32_t* field :
       {&odd.chunk_size, &odd.version, &odd.point_format, &odd.points_per_value, &odd.block_size,
        &odd.peak_channels, &odd.peak_frames, &odd.peak_of_peaks, &odd.peak_data_offset})
    *field = value += 0x11111111;
  for (std::size_t i = 0; i < odd.time_stamp.size(); ++i)
    odd.time_stamp[i] = static_cast<std::uint8_t>(i + 1);
  for (std::size_t i = 0; i < odd.reserved.size(); ++i)
    odd.reserved[i] = static_cast<std::uint8_t>(200 - i);
  const driver::ObwHeaderBytes odd_bytes = driver::HeaderBytes(odd);
  EXPECT_EQ(At32(std::string(odd_bytes.begin(), odd_bytes.end()), 20), odd.block_size);
  EXPECT_EQ(driver::HeaderBytes(driver::HeaderFromBytes(odd_bytes)), odd_bytes);
}
