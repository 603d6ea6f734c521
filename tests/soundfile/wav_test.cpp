/*
 * Tests the WAV routines directly, without the dispatch by extension or kind. Reading takes the
 * format from fixed header offsets but finds the audio by walking the chunks, and reports lengths
 * in 16-bit words. Writing goes the other way: creation reserves 44 zero bytes, and completion
 * fills in the header from the record and appends the text held in riff::CurrentDescription.
 * Callers must set that global and DataWords before completing.
 */
#include "soundfile/wav.h"

#include <gtest/gtest.h>

#include "riff/description.h"
#include "sound_test_support.h"

using namespace std::string_literals;

namespace {

using namespace sound_test;
using soundfile::FileKind;
using soundfile::SoundFileRecord;

constexpr const char* kWav = "C:\\SND\\TAKE.WAV";

class WavTest : public SoundFileTest {
 protected:
  // Returns the record whether or not the read succeeded; callers look at runtime::LastFileError,
  // and at riff::CurrentDescription when they asked for the text.
  SoundFileRecord Read(std::string_view bytes, std::uint8_t with_description = 0) {
    fake.dos().AddFile(kWav, bytes);
    SoundFileRecord record = Marked(kWav);
    runtime::OpenMode = 0;  // as ReadSoundFile runs it
    soundfile::ReadWav(record, with_description);
    // The fixture's TearDown expects mode 2 after every test.
    runtime::OpenMode = 2;
    return record;
  }
};

TEST_F(WavTest, CanonicalFileGivesFormatAndWordCounts) {
  // One second of audio: 44100 * 2 channels * 2 bytes = 176400 bytes, or 88200 words behind a
  // header of 22.
  const SoundFileRecord r = Read(CanonicalWav(44100, 2, 176400, std::string(176400, 'x')));
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(r.Kind, FileKind::kWav);
  EXPECT_EQ(r.FormatTag, 1);
  EXPECT_EQ(r.FormatLength, 16);
  EXPECT_EQ(r.Channels, 2);
  EXPECT_EQ(r.BitsPerSample, 16);
  EXPECT_EQ(r.Title, "Bez opisu");
  EXPECT_EQ(r.HeaderWords, 22);
  EXPECT_EQ(r.DataWords, 88200);
  EXPECT_EQ(r.TotalWords, 88222);
  EXPECT_EQ(r.StartWords, 22);
  EXPECT_EQ(r.BitRate, 1);
  // Name, path, MPS fields and cue times are not the reader's.
  EXPECT_EQ(r.Name, "Nie_ma");
  EXPECT_EQ(r.Path, kWav);
  EXPECT_EQ(r.MpsValue, 4321);
  EXPECT_EQ(r.MpsKey, 9);
  EXPECT_EQ(r.CueTimes[0], 1234);
}

TEST_F(WavTest, SamplingRatesAreClassifiedAsBaseRateAndDivisor) {
  struct Row {
    std::uint32_t rate;
    std::uint16_t sample_rate, base_rate;
    std::uint8_t divisor;
  };
  // Base rate divided by divisor gives the sample rate, as in 44100 / 4 = 11025. The last row's
  // unlisted rates, 96000, 0 and 109636, come out as 44100 with divisor 1.
  const Row rows[] = {
      {32000, 32000, 32000, 1}, {44100, 44100, 44100, 1}, {48000, 48000, 48000, 1},
      {16000, 16000, 32000, 2}, {22050, 22050, 44100, 2}, {24000, 24000, 48000, 2},
      {8000, 8000, 32000, 4},   {11025, 11025, 44100, 4}, {12000, 12000, 48000, 4},
      {96000, 44100, 44100, 1}, {0, 44100, 44100, 1},     {65536 + 44100, 44100, 44100, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rate);
    const SoundFileRecord r = Read(CanonicalWav(row.rate, 1, 0));
    // An unlisted rate is replaced quietly, without an error code.
    EXPECT_EQ(runtime::LastFileError, 0);
    EXPECT_EQ(r.SampleRate, row.sample_rate);
    EXPECT_EQ(r.BaseRate, row.base_rate);
    EXPECT_EQ(r.RateDivisor, row.divisor);
  }
}

TEST_F(WavTest, DataChunkIsFoundBehindOtherChunksWhileFormatStaysAtFixedOffsets) {
  // 12 + fmt (8 + 16) + LIST (8 + 74) + data header 8: the body starts at 126.
  const std::string list = Chunk("LIST", "adtl" + std::string(70, 'a'));
  const std::string wav =
      Riff(Chunk("fmt ", FormatBody(22050, 1)) + list + Chunk("data", "abcdef"));
  // Pins the layout worked out above, so that a change in the builders shows up here and not as a
  // wrong word count.
  ASSERT_EQ(wav.find("data") + 8, 126u);
  const SoundFileRecord r = Read(wav);
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(r.HeaderWords, 63);
  // Offset 40 holds the LIST length 74 in this file, which would give 37 words; 3 proves that the
  // length comes from the data chunk that was found.
  EXPECT_EQ(r.DataWords, 3);
  EXPECT_EQ(r.SampleRate, 22050);
  EXPECT_EQ(r.Channels, 1);
}

TEST_F(WavTest, FilesWithoutAFindableDataChunk) {
  struct Row {
    const char* name;
    std::string bytes;
    std::int32_t header_words, data_words;
  };
  std::string not_riff = CanonicalWav(44100, 2, 1000);
  // Only the case of the signature changes, which is enough to keep the chunks from being walked.
  not_riff.replace(0, 4, "riff");
  // The two rows differ in what happens to the length. Without the RIFF signature the 1000 at
  // offset 40 stands and gives 500 words; after a walk that finds no data chunk the length is 0,
  // although offset 40 holds the junk chunk's 8.
  const Row rows[] = {
      // The data length then stays what offset 40 says; the audio is taken from 0.
      {"not RIFF", not_riff, 0, 500},
      {"RIFF without data", Riff(Chunk("fmt ", FormatBody(44100, 2)) + Chunk("junk", "12345678")),
       0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const SoundFileRecord r = Read(row.bytes);
    // Neither case counts as a failure: the record still becomes a WAV, with its audio starting at
    // word 0.
    EXPECT_EQ(runtime::LastFileError, 0);
    EXPECT_EQ(r.Kind, FileKind::kWav);
    EXPECT_EQ(r.HeaderWords, row.header_words);
    EXPECT_EQ(r.DataWords, row.data_words);
    EXPECT_EQ(r.TotalWords, row.header_words + row.data_words);
  }
}

TEST_F(WavTest, UnreadableHeaderIsAnUnknownFormatAndChangesNothing) {
  struct Row {
    const char* name;
    std::string bytes;  // empty: no file at all
  };
  // 40 bytes whose last four read "data": a header cut short is still no header.
  const std::string cut = CanonicalWav(44100, 2, 0).substr(0, 40);
  const Row rows[] = {{"10 bytes", std::string(10, 'R')}, {"40 bytes", cut}, {"missing", ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears the file of the previous row, which the "missing" row depends on.
    fake.dos().Delete(kWav);
    SoundFileRecord r = Marked(kWav);
    if (!row.bytes.empty()) fake.dos().AddFile(kWav, row.bytes);
    riff::CurrentDescription.icmt = "stays";
    soundfile::ReadWav(r, 1);
    // A missing file gives the same code as a short one, so callers cannot tell the two apart by
    // it.
    EXPECT_EQ(runtime::LastFileError, 215);
    EXPECT_EQ(r.Kind, static_cast<FileKind>(99));
    EXPECT_EQ(r.FormatLength, 77);
    EXPECT_EQ(r.Title, "Bez opisu");
    EXPECT_EQ(r.HeaderWords, 22);
    // Kept even though the description was asked for: ReadWav returns before touching it. On the
    // full path ReadSoundFile does the clearing.
    EXPECT_EQ(riff::CurrentDescription.icmt, "stays");
  }
}

TEST_F(WavTest, WordCountPassesThroughSinglePrecision) {
  // 2^25 + 2 data bytes: 2^24 + 1 words, which a float rounds to 2^24.
  const SoundFileRecord r = Read(CanonicalWav(44100, 2, (1u << 25) + 2));
  // The audio is claimed but not present, so the count rests on the chunk's length and not on the
  // file's size. 16777217 words become 16777216; exact integer arithmetic in the reader would
  // break this expectation.
  EXPECT_EQ(r.DataWords, 1 << 24);
}

TEST_F(WavTest, DescriptionIsReadFromTheListInfoChunkOnlyWhenAsked) {
  // Both sizes include the closing zero, giving 5 and 11 bytes. Being odd, each chunk gets a pad
  // byte, which the reader has to step over after ICMT to find ICRD.
  const std::string info =
      Chunk("LIST", "INFO" + Chunk("ICMT", "Ala\xBF\0"s) + Chunk("ICRD", "2001-02-03\0"s));
  const std::string wav = CanonicalWav(44100, 2, 4, "abcd") + info;
  riff::CurrentDescription.icmt = "old";
  SoundFileRecord r = Read(wav, 0);
  EXPECT_EQ(r.Title, "Bez opisu");
  // Without the flag neither the title nor the global is touched, though the chunk is there.
  EXPECT_EQ(riff::CurrentDescription.icmt, "old");
  fake.dos().Delete(kWav);
  r = Read(wav, 1);
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(r.Title, "Ala\xA7");  // Windows-1250 ż back to Mazovia
  EXPECT_EQ(riff::CurrentDescription.icrd, "2001-02-03");
}

TEST_F(WavTest, HeaderIsBuiltFromTheRecord) {
  SoundFileRecord r = Marked(kWav);
  r.FormatTag = 1;
  r.FormatLength = 16;
  r.Channels = 2;
  r.SampleRate = 22050;
  r.BitsPerSample = 8;  // not consulted: the samples are always 16-bit
  r.DataWords = 1000;
  const soundfile::WavHeader h = soundfile::BuildWavHeader(r);
  const std::string bytes(h.bytes.begin(), h.bytes.end());
  // 1000 words become 2000 bytes, and the byte rate is 22050 * 2 * 2 = 88200; honouring the 8 bits
  // would halve it.
  EXPECT_EQ(bytes, CanonicalWav(22050, 2, 2000));
}

TEST_F(WavTest, CreateThenCompleteGivesTheHeaderAndTheDefaultDescription) {
  SoundFileRecord r = Marked(kWav);
  r.FormatTag = 1;
  r.FormatLength = 16;
  r.Channels = 1;
  r.SampleRate = 48000;
  r.DataWords = 0;
  soundfile::CreateWav(r);
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(File(kWav), std::string(44, '\0'));
  // CreateWav is called directly here, so the test supplies the default text that CreateSoundFile
  // sets on the full path.
  riff::DefaultDescription(riff::CurrentDescription);
  soundfile::CompleteWav(r);
  EXPECT_EQ(runtime::LastFileError, 0);
  const std::string info =
      Chunk("LIST", "INFO" + Chunk("ICMT", "Bez opisu\0"s) + Chunk("ICRD", "2024-03-15\0"s));
  // 8 + 4 for LIST and INFO, 8 + 10 for the comment, 8 + 11 + 1 pad for the date.
  ASSERT_EQ(info.size(), 50u);
  std::string expected = CanonicalWav(48000, 1, 0) + info;
  // The form size must take in the appended chunk: 36 + 50 = 86, where CanonicalWav alone says 36.
  expected.replace(4, 4, Le32(36 + 50));
  EXPECT_EQ(File(kWav), expected);
}

TEST_F(WavTest, LongerFormatChunkGetsItsDataHeaderWhereTheDataReallyBegins) {
  SoundFileRecord r = Marked(kWav);
  r.FormatLength = 18;
  r.Channels = 2;
  r.SampleRate = 44100;
  r.DataWords = 2;
  // Room for 20 bytes up to the format body, 18 of body, 8 of data header and the 4 audio bytes of
  // two words.
  fake.dos().AddFile(kWav, std::string(50, '\0'));
  soundfile::CompleteWav(r);
  EXPECT_EQ(runtime::LastFileError, 0);
  const std::string bytes = File(kWav);
  EXPECT_EQ(ReadLe32(bytes, 16), 18);
  // The "da" at 36 is left from the data header at its usual place; the second one, written at 20
  // + 18 = 38, covers the rest of it.
  EXPECT_EQ(bytes.substr(36, 10), "da" + ("data" + Le32(4)));  // after the 18-byte body
}

// The directory does not exist either. Completion has to leave the failure for the caller to see,
// and must not create the file on its own.
TEST_F(WavTest, CompletingAMissingFileKeepsTheOpenError) {
  SoundFileRecord r = Marked("C:\\NOWHERE\\X.WAV");
  soundfile::CompleteWav(r);
  EXPECT_NE(runtime::LastFileError, 0);
  EXPECT_FALSE(fake.dos().Exists("C:\\NOWHERE\\X.WAV"));
}

}  // namespace
