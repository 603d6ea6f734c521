/*
 * Checks the MPEG reader and file creation against a fake DOS disk: file bytes are built in
 * memory, stored under a DOS path and read back into a SoundFileRecord. The fixture's Read does
 * the storing, marks the record and calls soundfile::ReadMpeg, after which a test compares the
 * record's fields. Results also land in globals, runtime::LastFileError, runtime::OpenMode and
 * riff::CurrentDescription, so a test must check them before its next read. Small builders make
 * frame runs, ID3v2 tags and bext chunks, many with a decoy stream that gives a different rate and
 * channel count when the wrong place is read.
 */
#include "soundfile/mpeg.h"

#include <gtest/gtest.h>

#include "riff/description.h"
#include "sound_test_support.h"
#include "soundfile/mps.h"

using namespace std::string_literals;

namespace {

using namespace sound_test;
using soundfile::FileKind;
using soundfile::SoundFileRecord;

class MpegTest : public SoundFileTest {
 protected:
  // Starts from a marked record, so a field the reader leaves alone still shows its marker, such
  // as 4321 in MpsValue or 1234 in CueTimes. The expectation on OpenMode holds for failing reads
  // too: the reader is entered with 0 and has to leave 2 behind.
  SoundFileRecord Read(FileKind kind, std::string_view name, std::string_view bytes,
                       std::uint8_t with_description = 0) {
    // Table-driven tests reuse one name for every row, so the previous row's file goes first.
    fake.dos().Delete(name);
    fake.dos().AddFile(name, bytes);
    SoundFileRecord record = Marked(name);
    runtime::OpenMode = 0;  // as ReadSoundFile runs it
    soundfile::ReadMpeg(kind, record, with_description);
    EXPECT_EQ(runtime::OpenMode, 2);
    return record;
  }
};

TEST_F(MpegTest, FrameHeadersGiveRatesChannelsAndBitRate) {
  // SampleRate is BaseRate divided by RateDivisor: MPEG-2 Layer III at 44100 with divisor 2 gives
  // 22050.
  struct Row {
    const char* name;
    std::string header;
    std::uint16_t bit_rate, base_rate;
    std::uint8_t divisor;
    std::uint16_t sample_rate, channels;
  };
  // The third header byte holds the bit-rate index in its high four bits and the frequency index
  // in the next two. In 0xC4 these are 12 and 1, which for Layer II mean 256 kbit/s and 48 kHz.
  // The top two bits of the fourth byte are the channel mode; only 11, as in 0xC0, is a single
  // channel. Free format (index 0) and index 15 name no rate and are reported as 256, and
  // frequency index 3 falls back to 44100.
  const Row rows[] = {
      {"Layer II 256 kbit/s 48 kHz stereo", Bytes({0xFF, 0xFD, 0xC4, 0x00}), 256, 48000, 1, 48000,
       2},
      {"free format, single channel", Bytes({0xFF, 0xFD, 0x04, 0xC0}), 256, 48000, 1, 48000, 1},
      {"Layer III 128 kbit/s 44.1 kHz", Bytes({0xFF, 0xFB, 0x90, 0x64}), 128, 44100, 1, 44100, 2},
      {"Layer I 448 kbit/s 32 kHz dual", Bytes({0xFF, 0xFF, 0xE8, 0x80}), 448, 32000, 1, 32000, 2},
      {"frequency index 3", Bytes({0xFF, 0xFD, 0x4C, 0x00}), 64, 44100, 1, 44100, 2},
      {"bit-rate index 15", Bytes({0xFF, 0xFD, 0xF0, 0x00}), 256, 44100, 1, 44100, 2},
      {"reserved layer reads the first MPEG-2 row", Bytes({0xFF, 0xF9, 0x90, 0x00}), 144, 44100, 1,
       44100, 2},
      // Version bit clear: MPEG-2 at half the rate with the lower-frequency rows ...
      {"MPEG-2 Layer III 80 kbit/s 22.05 kHz", Bytes({0xFF, 0xF3, 0x90, 0xC4}), 80, 44100, 2, 22050,
       1},
      {"MPEG-2 Layer II 160 kbit/s 24 kHz", Bytes({0xFF, 0xF5, 0xE4, 0x00}), 160, 48000, 2, 24000,
       2},
      {"MPEG-2 Layer I 256 kbit/s 16 kHz", Bytes({0xFF, 0xF7, 0xE8, 0x00}), 256, 32000, 2, 16000,
       2},
      // ... MPEG 2.5 (both version bits clear) at a quarter.
      {"MPEG 2.5 Layer III 8 kHz", Bytes({0xFF, 0xE3, 0x18, 0xC0}), 8, 32000, 4, 8000, 1},
      {"MPEG 2.5 bit-rate index 15", Bytes({0xFF, 0xE3, 0xF4, 0x00}), 256, 48000, 4, 12000, 2},
      {"MPEG-2 reserved layer", Bytes({0xFF, 0xF1, 0x90, 0x00}), 256, 44100, 2, 22050, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Three bytes after the header are too few for a second one, so the row's header is taken as
    // it stands.
    const SoundFileRecord r = Read(FileKind::kMp2, "C:\\SND\\A.MP2", row.header + "xyz");
    EXPECT_EQ(runtime::LastFileError, 0);
    EXPECT_EQ(r.BitRate, row.bit_rate);
    EXPECT_EQ(r.BaseRate, row.base_rate);
    EXPECT_EQ(r.RateDivisor, row.divisor);
    EXPECT_EQ(r.SampleRate, row.sample_rate);
    EXPECT_EQ(r.Channels, row.channels);
  }
}

// `count` frames of that header, `length` bytes each, the bytes after the header zero.
std::string Frames(const std::string& header, int count, std::size_t length) {
  // The length must be at least the header's size, since the subtraction is unsigned. The zero
  // filling contains no 0xFF, so no false frame start can appear inside a frame.
  std::string frame = header + std::string(length - header.size(), '\0');
  std::string frames;
  for (int i = 0; i < count; ++i) frames += frame;
  return frames;
}

// An ID3v2.4 tag around `body`, its size stored 7 bits a byte.
std::string Id3v2(const std::string& body, bool footer) {
  // Seven bits a byte keep the top bit clear. The 576 bytes of the decoy used below are 4 * 128 +
  // 64 and are stored as 00 00 04 40.
  std::string size;
  for (int shift : {21, 14, 7, 0}) size += static_cast<char>((body.size() >> shift) & 0x7F);
  // Flag 0x10 announces a footer, ten more bytes after the body that the stored size leaves out. A
  // reader that skips only header and body would stop ten bytes short of the stream.
  const char flags = footer ? '\x10' : '\0';
  // The s suffix keeps the zero byte of the version; a plain literal would end there.
  return "ID3\x04\x00"s + flags + size + body + (footer ? "3DI\x04\x00"s + flags + size : "");
}

// The format comes from the first real frame: a header counts when the next one follows
// where its frame length says (or the file ends there); for free format, when the next
// header of the same stream follows. What stands before it is passed over.
TEST_F(MpegTest, FormatComesFromTheFirstRealFrame) {
  // A Layer II frame takes 144 * bit rate / sample rate bytes: 144 * 256000 / 48000 = 768. Another
  // length would put the second header where the first one does not point.
  const std::string stream = Frames(Bytes({0xFF, 0xFD, 0xC4, 0xC0}), 3, 768);  // 48 kHz mono
  // Two frames of 32 kHz stereo, 288 bytes each: a stream of its own, where it stands.
  const std::string decoy = Frames(Bytes({0xFF, 0xFD, 0x48, 0x00}), 2, 288);
  // The tag 0x0050 marks MPEG audio in a WAVE file. The other numbers agree with the stream: 32000
  // bytes a second is 256 kbit/s, the block of 768 is one frame, and 22 is the size of the
  // extension that follows.
  const std::string mpeg_format = Le16(0x0050) + Le16(1) + Le32(48000) + Le32(32000) + Le16(768) +
                                  Le16(0) + Le16(22) + std::string(22, '\0');
  // The decoy is 32 kHz stereo and the stream 48 kHz mono, so rate and channels together tell
  // which one was read. The PCM wrapper expects the decoy: its chunks are not walked, and the
  // decoy in "fact" is the first run of frames in the file.
  const struct {
    const char* name;
    FileKind kind;
    std::string bytes;
    std::uint32_t rate;
    std::uint16_t channels;
  } rows[] = {
      {"a bare stream", FileKind::kMp2, stream, 48000, 1},
      {"a lone header, nothing after its frame: as it stands", FileKind::kMp2,
       Bytes({0xFF, 0xFD, 0x48, 0x00}) + "xyz", 32000, 2},
      {"an ID3v2 tag holding a stream", FileKind::kMp2, Id3v2(decoy, false) + stream, 48000, 1},
      {"an ID3v2 tag with a footer", FileKind::kMp3, Id3v2(decoy, true) + stream, 48000, 1},
      {"a RIFF WAVE of MPEG audio", FileKind::kMp2,
       Riff(Chunk("fmt ", mpeg_format) + Chunk("fact", decoy) + Chunk("data", stream)), 48000, 1},
      // The walk steps over the odd chunk's pad byte; missing it, it would find no "data"
      // and take the decoy inside the chunk for the stream.
      {"a RIFF WAVE of MPEG audio with an odd chunk before its data", FileKind::kMp2,
       Riff(Chunk("fmt ", mpeg_format) + Chunk("fact", decoy + "x") + Chunk("data", stream)), 48000,
       1},
      {"a RIFF WAVE of PCM is junk in front", FileKind::kMp2,
       Riff(Chunk("fmt ", FormatBody(48000, 1)) + Chunk("fact", decoy) + Chunk("data", stream)),
       32000, 2},
      {"junk", FileKind::kMp2, std::string(333, '\x5A') + Bytes({0xFF, 0xFD, 0x10}) + stream, 48000,
       1},
      {"zero bytes", FileKind::kMp3, std::string(1000, '\0') + stream, 48000, 1},
      {"a cut frame", FileKind::kMp2, decoy.substr(0, 100) + stream, 48000, 1},
      {"junk, one frame and an ID3v1 tag", FileKind::kMp2,
       std::string(50, '\x5A') + stream.substr(0, 768) + "TAG" + std::string(125, ' '), 48000, 1},
      {"free format behind a cut frame", FileKind::kMp2,
       stream.substr(0, 300) + Frames(Bytes({0xFF, 0xFD, 0x08, 0x00}), 3, 500), 32000, 2},
      {"junk behind an MPG file's header", FileKind::kMpg,
       CanonicalWav(44100, 2, 3 * 768) + decoy.substr(0, 150) + stream, 48000, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const SoundFileRecord r = Read(row.kind, "C:\\SND\\A.MP2", row.bytes);
    EXPECT_EQ(runtime::LastFileError, 0);
    EXPECT_EQ(r.SampleRate, row.rate);
    EXPECT_EQ(r.Channels, row.channels);
    // Skipped tags, wrappers and junk still count here, because the length is half the file size.
    // For the MPG kind it comes from the header's data size, 2304 bytes or 1152 words, although
    // 150 bytes of junk stand before the stream.
    EXPECT_EQ(r.DataWords, row.kind == FileKind::kMpg
                               ? 3 * 768 / 2
                               : static_cast<std::int32_t>(row.bytes.size() / 2));
  }
}

TEST_F(MpegTest, BareStreamCountsTheWholeFileAndKeepsThePcmFields) {
  // The file has 4 + 1001 bytes, an odd number, so the last byte drops out of the word count.
  const SoundFileRecord r = Read(FileKind::kMp3, "C:\\SND\\A.MP3",
                                 Bytes({0xFF, 0xFB, 0x90, 0x64}) + std::string(1001, 'm'));
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(r.Kind, FileKind::kMp3);
  EXPECT_EQ(r.Title, "Bez opisu");
  EXPECT_EQ(r.HeaderWords, 0);
  EXPECT_EQ(r.StartWords, 0);
  EXPECT_EQ(r.DataWords, 502);  // 1005 bytes
  EXPECT_EQ(r.TotalWords, 502);
  // From here on the values are the markers the record started with; the reader must not touch
  // these fields for a bare stream.
  EXPECT_EQ(r.FormatTag, 7);
  EXPECT_EQ(r.FormatLength, 77);
  EXPECT_EQ(r.BitsPerSample, 7);
  EXPECT_EQ(r.CueTimes[0], 1234);  // no description asked for
}

TEST_F(MpegTest, MpgFileIsMeasuredByItsHeaderNotByItsSize) {
  // The header claims 5000 bytes while only seven follow it, so 2500 words can come only from the
  // header. The 44 header bytes are the 22 words added to the total.
  const std::string header = CanonicalWav(44100, 2, 5000);
  const SoundFileRecord r =
      Read(FileKind::kMpg, "C:\\SND\\A.MPG", header + Bytes({0xFF, 0xFD, 0xC4, 0x00}) + "abc");
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(r.Kind, FileKind::kMpg);
  EXPECT_EQ(r.HeaderWords, 22);
  EXPECT_EQ(r.StartWords, 22);
  EXPECT_EQ(r.DataWords, 2500);
  EXPECT_EQ(r.TotalWords, 2522);
  EXPECT_EQ(r.BaseRate, 48000);  // from the frame, not from the WAV header

  // Sizes are unsigned 32-bit: a header that claims 3 GB counts 1.5 G words.
  std::string large = header;
  // Offset 40 holds the data size in the 44-byte header. Read as a signed number, 3,000,000,000
  // would turn negative; halved as unsigned, it fits the signed DataWords.
  large.replace(40, 4, Le32(3'000'000'000u));
  const SoundFileRecord big =
      Read(FileKind::kMpg, "C:\\SND\\B.MPG", large + Bytes({0xFF, 0xFD, 0xC4, 0x00}));
  EXPECT_EQ(big.DataWords, 1'500'000'000);
}

TEST_F(MpegTest, NumberedFileReadsTheFrameAtItsDataChunk) {
  // 12 + "fmt " chunk of 28 bytes + data header: the stream starts at 56.
  const std::string file = Riff(Chunk("fmt ", std::string(28, 'f')) +
                                Chunk("data", Bytes({0xFF, 0xFD, 0x04, 0xC0}) + "rest"));
  // Guards the layout the test depends on: 12 bytes of RIFF header, 8 + 28 for "fmt " and 8 for
  // the data chunk's own header.
  ASSERT_EQ(file.find("data") + 8, 56u);
  const SoundFileRecord r = Read(FileKind::kNumbered, "C:\\SND\\A.03", file);
  EXPECT_EQ(runtime::LastFileError, 0);
  // The fourth byte of the file is the F of "RIFF", 0x46, whose top bits 01 would mean two
  // channels. One channel therefore shows that the header at the data chunk was used.
  EXPECT_EQ(r.Channels, 1);
  // Finding the data chunk moves only the place where the frame is read: no header is counted, and
  // the 64 bytes of the file give 32 words.
  EXPECT_EQ(r.HeaderWords, 0);
  EXPECT_EQ(r.DataWords, static_cast<std::int32_t>(file.size() / 2));
}

TEST_F(MpegTest, NumberedFileWithoutDataChunkIsReadFromTheStart) {
  const std::string file = Bytes({0xFF, 0xFD, 0x04, 0xC0}) + std::string(20, 'x');
  const SoundFileRecord r = Read(FileKind::kNumbered, "C:\\SND\\A.01", file);
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(r.Channels, 1);
  EXPECT_EQ(r.BaseRate, 48000);
}

TEST_F(MpegTest, ReadOnlyNumberedFileStillFindsItsDataChunk) {
  const std::string file =
      Riff(Chunk("fmt ", std::string(20, 'f')) + Chunk("data", Bytes({0xFF, 0xFD, 0x04, 0xC0})));
  // Set up by hand, because Read deletes and adds the file itself and leaves no moment to
  // write-protect it before the call.
  fake.dos().AddFile("C:\\SND\\RO.05", file);
  fake.dos().SetReadOnly("C:\\SND\\RO.05");
  SoundFileRecord r = Marked("C:\\SND\\RO.05");
  runtime::OpenMode = 0;
  soundfile::ReadMpeg(FileKind::kNumbered, r, 0);
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(r.Channels, 1);
  EXPECT_EQ(r.BaseRate, 48000);
}

TEST_F(MpegTest, MissingOrShortFilesReadTheirAbsentBytesAsZero) {
  // Four zero bytes: MPEG 2.5, reserved layer, free format, 44.1 kHz base, stereo.
  struct Row {
    const char* name;
    const char* bytes;  // nullptr: no file
    std::uint16_t expected_error;
  };
  // An error does not stop the decoding. With two bytes present the header is FF F3 00 00, where
  // bit-rate index 0 gives 256 and frequency index 0 gives 44100, the same values as for four zero
  // bytes.
  const Row rows[] = {{"missing", nullptr, 103}, {"two bytes", "\xFF\xF3", 100}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fake.dos().Delete("C:\\SND\\S.MP2");
    if (row.bytes) fake.dos().AddFile("C:\\SND\\S.MP2", row.bytes);
    SoundFileRecord r = Marked("C:\\SND\\S.MP2");
    runtime::OpenMode = 0;
    soundfile::ReadMpeg(FileKind::kMp2, r, 0);
    EXPECT_EQ(runtime::LastFileError, row.expected_error);
    EXPECT_EQ(r.Kind, FileKind::kMp2);
    EXPECT_EQ(r.BaseRate, 44100);
    EXPECT_EQ(r.BitRate, 256);
  }
}

TEST_F(MpegTest, DescriptionComesFromTheDatFileBesideTheStream) {
  fake.dos().AddFile("C:\\SND\\SONG.DAT", "Tyt=Piosenka\r\nInt=00:05.250\r\n");
  const SoundFileRecord r =
      Read(FileKind::kMp2, "C:\\SND\\SONG.MP2", Bytes({0xFF, 0xFD, 0xC4, 0x00}), 1);
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(r.Title, "Piosenka");
  // Asking for the description replaces the 1234 markers: a cue the .DAT does not give becomes -1,
  // and Int=00:05.250 becomes 5250 milliseconds.
  EXPECT_EQ(r.CueTimes[0], -1);
  EXPECT_EQ(r.CueTimes[1], 5250);
}

// A broadcast-wave extension chunk: its Description, Originator, OriginatorReference,
// OriginationDate and OriginationTime, zero-filled to their sizes, then the rest of the
// fixed part.
std::string Bext(std::string_view description, std::string_view originator, std::string_view date,
                 std::string_view time = "10:15:00") {
  // Cuts a longer text and zero-fills a shorter one, so that each following field stays at its
  // offset.
  const auto fixed = [](std::string_view text, std::size_t size) {
    std::string field(text.substr(0, size));
    field.resize(size, '\0');
    return field;
  };
  // The named fields take 256 + 32 + 32 + 10 + 8 = 338 bytes of the 602 in the fixed part; zeros
  // fill the rest.
  return Chunk("bext", fixed(description, 256) + fixed(originator, 32) + fixed("REF-7", 32) +
                           fixed(date, 10) + fixed(time, 8) + std::string(602 - 338, '\0'));
}

// A stream in a RIFF WAVE wrapper brings the description it carries (bext, and LIST INFO
// over it); the .DAT beside it wins field by field. Texts of the wrapper are Windows-1250.
TEST_F(MpegTest, WrappedStreamAddsItsOwnDescriptionUnderTheDat) {
  const std::string stream = Frames(Bytes({0xFF, 0xFD, 0xC4, 0xC0}), 3, 768);
  const std::string mpeg_format = Le16(0x0050) + Le16(1) + Le32(48000) + Le32(32000) + Le16(768) +
                                  Le16(0) + Le16(22) + std::string(22, '\0');
  // The description chunks can stand on either side of the audio: bext goes before the data chunk,
  // LIST INFO after it.
  const auto wrapped = [&](const std::string& before_data, const std::string& after_data = "") {
    return Riff(Chunk("fmt ", mpeg_format) + before_data + Chunk("data", stream) + after_data);
  };
  // The Windows-1250 letters a-ogonek (0xB9) and l-stroke (0xB3) come back in Mazovia.
  const std::string bext = Bext("Audycja \xb9 poranna  ",
                                "Studio Wroc\xb3"
                                "aw",
                                "2023:11:05");
  // The s suffix keeps the closing zero byte in each text, as INFO strings carry it. In
  // Windows-1250 0xF3 is o-acute, which the rows expect as 0xA2.
  const std::string info =
      Chunk("LIST", "INFO" + Chunk("ICMT", "Z listy\0"s) + Chunk("ipta", "Zesp\xf3\xb3\0"s));
  // Literals are split before "aw" because a hex escape takes in every hex digit that follows it,
  // and a is one. The expected title has also lost the two blanks at the end of the bext
  // description.
  const struct {
    const char* name;
    std::string bytes;
    const char* dat;  // empty: no .DAT
    const char *title, *engineer, *date, *performers, *year;
  } rows[] = {
      {"bext alone: its title instead of \"Nie ma opisu\"", wrapped(bext), "",
       "Audycja \x86 poranna",
       "Studio Wroc\x92"
       "aw",
       "2023-11-05", "", ""},
      {"LIST INFO over bext", wrapped(bext, info), "", "Z listy",
       "Studio Wroc\x92"
       "aw",
       "2023-11-05", "Zesp\xa2\x92", ""},
      {"the .DAT over both, field by field", wrapped(bext, info),
       "Tyt=Z opisu\r\nRok=2024\r\nENG=Realizator\r\n", "Z opisu", "Realizator", "2023-11-05",
       "Zesp\xa2\x92", "2024"},
      {"a .DAT without a title leaves the wrapper's", wrapped(bext), "Rok=1999\r\n",
       "Audycja \x86 poranna",
       "Studio Wroc\x92"
       "aw",
       "2023-11-05", "", "1999"},
      {"any separators of the date", wrapped(Bext("T", "O", "2023-11-05")), "", "T", "O",
       "2023-11-05", "", ""},
      {"a date that is no date is left out", wrapped(Bext("T", "O", "05.11.2023")), "", "T", "O",
       "", "", ""},
      {"a short bext gives what it holds", wrapped(Chunk("bext", "Tylko opis"s)), "", "Tylko opis",
       "", "", "", ""},
      {"no description in the wrapper", wrapped(""), "", "Nie ma opisu", "", "", "", ""},
      {"a bare stream has only its .DAT", bext + stream, "", "Nie ma opisu", "", "", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A .DAT left by the previous row would override this row's wrapper.
    fake.dos().Delete("C:\\SND\\W.DAT");
    if (*row.dat) fake.dos().AddFile("C:\\SND\\W.DAT", row.dat);
    const SoundFileRecord r = Read(FileKind::kMp2, "C:\\SND\\W.MP2", row.bytes, 1);
    EXPECT_EQ(runtime::LastFileError, 0);
    EXPECT_EQ(r.SampleRate, 48000);
    EXPECT_EQ(r.Title, row.title);
    const riff::DescriptionRecord& d = riff::CurrentDescription;
    // The title is kept in two places, the record and the current description, and both must agree
    // even when it is the "Nie ma opisu" fallback.
    EXPECT_EQ(d.icmt, row.title);
    EXPECT_EQ(d.ieng, row.engineer);
    EXPECT_EQ(d.icrd, row.date);
    EXPECT_EQ(d.ipta, row.performers);
    EXPECT_EQ(d.irok, row.year);
    EXPECT_EQ(d.isft, "") << "the originator's reference and the time have no field";
  }
}

// The wrapper's description is only read: a write-protected source gives it as well.
TEST_F(MpegTest, ReadOnlyWrappedStreamKeepsItsDescription) {
  const std::string stream = Frames(Bytes({0xFF, 0xFD, 0xC4, 0xC0}), 3, 768);
  const std::string format = Le16(0x0050) + Le16(1) + Le32(48000) + std::string(26, '\0');
  fake.dos().AddFile(
      "C:\\SND\\RO.MP2",
      Riff(Chunk("fmt ", format) + Bext("Opis", "Ja", "2020-01-02") + Chunk("data", stream)));
  fake.dos().SetReadOnly("C:\\SND\\RO.MP2");
  SoundFileRecord record = Marked("C:\\SND\\RO.MP2");
  // Goes through the general entry point, which is given no FileKind and needs no OpenMode set
  // beforehand.
  soundfile::ReadSoundFile(record, 1);
  EXPECT_EQ(record.Title, "Opis");
  EXPECT_EQ(riff::CurrentDescription.ieng, "Ja");
  EXPECT_EQ(riff::CurrentDescription.icrd, "2020-01-02");
}

TEST_F(MpegTest, MpsFileSplitsItsKeyAndReadsLikeTheSameMpgFile) {
  std::string header = CanonicalWav(44100, 2, 8);
  // Offset 28 is the byte-rate field of a WAV header. An MPS file keeps two numbers there, value *
  // 100 + key, so 123456 splits into 1234 and 56.
  header.replace(28, 4, Le32(1234 * 100 + 56));
  const std::string stream = Bytes({0xFF, 0xFD, 0xC4, 0x00}) + "abcd";
  const std::string info = Chunk("LIST", "INFO" + Chunk("ICMT", "Klucz\0"s));
  // The LIST chunk lies behind the 8 data bytes the header declares, so the title is found only by
  // going past the audio.
  const SoundFileRecord mps = Read(FileKind::kMps, "C:\\SND\\K.MPS", header + stream + info, 1);
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(mps.MpsValue, 1234);
  EXPECT_EQ(mps.MpsKey, 56);
  EXPECT_EQ(mps.Title, "Klucz");
  // The same header and stream under the other kind: 4321 is the marker, which shows that the
  // byte-rate field was not split.
  SoundFileRecord mpg = Read(FileKind::kMpg, "C:\\SND\\K.MPG", header + stream);
  EXPECT_EQ(mpg.MpsValue, 4321);  // only the MPS kind takes the key
  EXPECT_EQ(mpg.BitRate, 256);
  EXPECT_EQ(mpg.BaseRate, mps.BaseRate);
  EXPECT_EQ(mpg.Channels, mps.Channels);
  EXPECT_EQ(mpg.DataWords, mps.DataWords);
  EXPECT_EQ(mpg.HeaderWords, mps.HeaderWords);
}

// The description is only read, so a write-protected MPS file gives it as well.
TEST_F(MpegTest, ReadOnlyMpsFileKeepsItsDescription) {
  const std::string stream = Bytes({0xFF, 0xFD, 0xC4, 0x00}) + "abcd";
  const std::string info = Chunk("LIST", "INFO" + Chunk("ICMT", "Klucz\0"s));
  fake.dos().AddFile("C:\\SND\\RO.MPS", CanonicalWav(44100, 2, 8) + stream + info);
  fake.dos().SetReadOnly("C:\\SND\\RO.MPS");
  SoundFileRecord record = Marked("C:\\SND\\RO.MPS");
  runtime::OpenMode = 0;  // as ReadSoundFile runs it
  soundfile::ReadMpeg(FileKind::kMps, record, 1);
  EXPECT_EQ(record.Title, "Klucz");
  EXPECT_EQ(riff::CurrentDescription.icmt, "Klucz");
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(runtime::OpenMode, 2);
}

TEST_F(MpegTest, TransformLeavesEveryByteForEveryKey) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end. Under each key the byte has to come back as it went in.
  for (int key = 0; key < 256; ++key) {
    for (int value : {0x00, 0x5A, 0xFF}) {
      auto byte = static_cast<std::uint8_t>(value);
      soundfile::MpsTransformByte(static_cast<std::uint8_t>(key), byte);
      ASSERT_EQ(byte, value) << "key " << key;
    }
  }
}

TEST_F(MpegTest, CreatedFilesAreZeroBytesOfTheirHeaderSize) {
  SoundFileRecord r = Marked("C:\\SND\\NEW.MP2");
  soundfile::CreateMp2(r);
  EXPECT_EQ(runtime::LastFileError, 0);
  // The four zero bytes take the place of one frame header, the 44 of an MPG file that of a whole
  // WAV header.
  EXPECT_EQ(File("C:\\SND\\NEW.MP2"), std::string(4, '\0'));
  r.Path = "C:\\SND\\NEW.MPG";
  soundfile::CreateMpg(r);
  EXPECT_EQ(File("C:\\SND\\NEW.MPG"), std::string(44, '\0'));
  r.Path = "C:\\MISSING\\NEW.MPG";
  soundfile::CreateMpg(r);
  // The create's own 3, not the 103 of writes on a handle that never opened.
  EXPECT_EQ(runtime::LastFileError, 3);
}

}  // namespace
