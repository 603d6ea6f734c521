/*
 * Runs the sound-file entry points against the fixture's in-memory DOS: filling defaults, reading
 * by extension, and creating and completing by Kind. Most records start from Marked, whose odd
 * values show which fields a call leaves alone. Audio figures travel in the record, while
 * descriptive text travels apart from it in the global riff::CurrentDescription. Writing therefore
 * has an order: create the file, append the audio, set DataWords, then complete it.
 */
#include "soundfile/sound_file.h"

#include <gtest/gtest.h>

#include <optional>

#include "riff/description.h"
#include "sound_test_support.h"
#include "soundfile/mps.h"

using namespace std::string_literals;

namespace {

using namespace sound_test;
using soundfile::FileKind;
using soundfile::SoundFileRecord;

const std::string kFrame = Bytes({0xFF, 0xFD, 0xC4, 0x00});  // Layer II 256 kbit/s 48 kHz

// The LIST INFO chunk of the default description on the fake's date.
const std::string kDefaultInfo =
    Chunk("LIST", "INFO" + Chunk("ICMT", "Bez opisu\0"s) + Chunk("ICRD", "2024-03-15\0"s));

// Marked overwrites path, kind, format, start and cue fields after filling WAV defaults of its
// own, so for those fields the expected values must come from the call under test.
TEST_F(SoundFileTest, DefaultsOfBothTypes) {
  for (std::uint8_t type : {soundfile::kSigDefaults, soundfile::kWavDefaults}) {
    SCOPED_TRACE(type);
    SoundFileRecord r = Marked("C:\\X");
    soundfile::FillSoundFileDefaults(r, type);
    const bool sig = type == soundfile::kSigDefaults;
    EXPECT_EQ(r.Name, "Nie_ma");
    EXPECT_EQ(r.Path, sig ? "Nie_ma.SIG" : "Nie_ma.WAV");
    EXPECT_EQ(r.Kind, sig ? FileKind::kSig : FileKind::kWav);
    EXPECT_EQ(r.FormatTag, 1);
    EXPECT_EQ(r.FormatLength, 16);
    EXPECT_EQ(r.Title, "Bez opisu");
    EXPECT_EQ(r.BaseRate, 44100);
    EXPECT_EQ(r.RateDivisor, 1);
    EXPECT_EQ(r.SampleRate, 44100);
    EXPECT_EQ(r.Channels, 2);
    EXPECT_EQ(r.BitsPerSample, 16);
    // Lengths are in 16-bit words: 512 words are a 1024-byte header and 22 words a 44-byte one.
    EXPECT_EQ(r.HeaderWords, sig ? 512 : 22);
    EXPECT_EQ(r.DataWords, 0);
    EXPECT_EQ(r.TotalWords, r.HeaderWords);
    EXPECT_EQ(r.StartWords, r.HeaderWords);
    EXPECT_EQ(r.BitRate, 1);
    for (std::int32_t cue : r.CueTimes) EXPECT_EQ(cue, -1);
    // The markers 4321 and 9 survive, so a caller that wants an MPS file has to set both fields
    // itself.
    EXPECT_EQ(r.MpsValue, 4321);
    EXPECT_EQ(r.MpsKey, 9);
  }
}

TEST_F(SoundFileTest, OtherDefaultTypesChangeNothing) {
  SoundFileRecord r = Marked("C:\\X");
  soundfile::FillSoundFileDefaults(r, 3);
  soundfile::FillSoundFileDefaults(r, 0);
  EXPECT_EQ(r.Path, "C:\\X");
  EXPECT_EQ(r.Kind, static_cast<FileKind>(99));
  EXPECT_EQ(r.FormatLength, 77);
  EXPECT_EQ(r.CueTimes[0], 1234);
}

// The declared data length of 8 covers the four frame bytes and "abcd", so the RIFF header agrees
// with the bytes behind it.
TEST_F(SoundFileTest, ExtensionChoosesTheReader) {
  // One file that every reader accepts: a canonical header, then a frame header.
  const std::string bytes = CanonicalWav(44100, 2, 8) + kFrame + "abcd";
  struct Row {
    const char* name;
    FileKind kind;
  };
  // The mixed letter case shows that matching ignores case. The numbered kind is tried at .01 and
  // .06; .07 is refused in the next test.
  const Row rows[] = {
      {"A.SIG", FileKind::kSig},     {"A.WAV", FileKind::kWav},     {"A.MP2", FileKind::kMp2},
      {"a.mp2", FileKind::kMp2},     {"A.MPG", FileKind::kMpg},     {"A.MPS", FileKind::kMps},
      {"A.01", FileKind::kNumbered}, {"A.06", FileKind::kNumbered}, {"A.Mp3", FileKind::kMp3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = "C:\\SND\\" + std::string(row.name);
    fake.dos().AddFile(path, bytes);
    fake.dos().SetReadOnly(path);  // the readers open read-only
    SoundFileRecord r = Marked(path);
    soundfile::ReadSoundFile(r, 0);
    EXPECT_EQ(runtime::LastFileError, 0);
    EXPECT_EQ(r.Kind, row.kind);
    // The readers run with mode 0; if 2 were not put back, later opens would inherit read-only
    // access.
    EXPECT_EQ(runtime::OpenMode, 2);
  }
}

TEST_F(SoundFileTest, UnknownExtensionReadsNothingButClearsTheDescription) {
  // Each file exists and holds a valid WAV header, so only its name can be the reason it is not
  // read.
  for (const char* name : {"C:\\SND\\A.TXT", "C:\\SND\\A.07", "C:\\SND\\NODOT"}) {
    SCOPED_TRACE(name);
    fake.dos().AddFile(name, CanonicalWav(44100, 2, 0));
    SoundFileRecord r = Marked(name);
    // A planted code: its survival shows that this path neither reports an error nor resets an
    // earlier one.
    runtime::LastFileError = 42;
    riff::CurrentDescription.icmt = "old";
    soundfile::ReadSoundFile(r, 1);
    EXPECT_EQ(r.Kind, static_cast<FileKind>(99));
    EXPECT_EQ(r.Title, "Bez opisu");
    // The stale text is emptied, not replaced by the default, so an earlier file's description
    // cannot pass for this one's.
    EXPECT_EQ(riff::CurrentDescription.icmt, "");
    EXPECT_EQ(runtime::LastFileError, 42);
    EXPECT_EQ(runtime::OpenMode, 2);
  }
}

TEST_F(SoundFileTest, CreateMakesTheEmptyFileOfTheKind) {
  struct Row {
    int kind;
    std::optional<std::size_t> size;  // nothing: no file is made
  };
  const Row rows[] = {{11, 1024},         {12, 44},           {21, 4},           {22, 44}, {23, 44},
                      {24, std::nullopt}, {31, std::nullopt}, {99, std::nullopt}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    const std::string path = "C:\\SND\\NEW" + std::to_string(row.kind);
    SoundFileRecord r = Marked(path);
    r.Kind = static_cast<FileKind>(row.kind);
    riff::CurrentDescription.ipta = "from an earlier read";
    soundfile::CreateSoundFile(r);
    // Checked for every row, including kinds that make no file: the description is reset whatever
    // the kind.
    EXPECT_EQ(riff::CurrentDescription.ipta, "");
    EXPECT_EQ(riff::CurrentDescription.icmt, "Bez opisu");
    EXPECT_EQ(riff::CurrentDescription.icrd, "2024-03-15");
    const std::optional<std::string> bytes = fake.dos().FileBytes(path);
    // Stops the test on a mismatch, which also makes it valid to dereference row.size below.
    ASSERT_EQ(bytes.has_value(), row.size.has_value());
    if (bytes) {
      // Creation only puts zeros in the header's place; the WAV and MPS tests below see the real
      // fields appear at completion.
      EXPECT_EQ(*bytes, std::string(*row.size, '\0'));
    }
  }
}

TEST_F(SoundFileTest, CompleteWritesADatFileForTheStreamKinds) {
  for (int kind : {21, 22, 24, 31, 99}) {
    SCOPED_TRACE(kind);
    // Removes the previous round's file, so each kind has to produce its own.
    fake.dos().Delete("C:\\SND\\S.DAT");
    SoundFileRecord r = Marked("C:\\SND\\S.XX");
    r.Kind = static_cast<FileKind>(kind);
    // Nothing is created here, so the description that completion writes out is filled by hand.
    riff::DefaultDescription(riff::CurrentDescription);
    soundfile::CompleteSoundFile(r);
    const std::optional<std::string> dat = fake.dos().FileBytes("C:\\SND\\S.DAT");
    ASSERT_EQ(dat.has_value(), kind != 99);
    if (dat) {
      // Six characters of empty "Lit" line and thirteen of title make the 19 compared; the rest of
      // the file is left open.
      EXPECT_EQ(dat->substr(0, 19), "Lit=\r\nTyt=Bez opisu");
    }
    // Completion writes the description beside the sound file without bringing a missing sound
    // file into being.
    EXPECT_FALSE(fake.dos().Exists("C:\\SND\\S.XX"));
  }
}

TEST_F(SoundFileTest, MpsFileIsCompletedWithItsKeyAndReadBack) {
  SoundFileRecord r = Marked("C:\\SND\\K.MPS");
  soundfile::FillSoundFileDefaults(r, soundfile::kWavDefaults);
  // Path and kind have to follow the defaults call, which overwrites both.
  r.Path = "C:\\SND\\K.MPS";
  r.Kind = FileKind::kMps;
  r.MpsValue = 1234;
  r.MpsKey = 56;
  // 1234 * 100 + 56: the key takes the last two decimal digits.
  EXPECT_EQ(soundfile::MpsPackedField(r), 123456);
  soundfile::CreateSoundFile(r);
  const std::string stream = kFrame + "0123456789";
  // Stands in for the encoder: the 44 reserved bytes are kept and 14 stream bytes follow, hence 7
  // words.
  fake.dos().AddFile(r.Path, File(r.Path) + stream);
  r.DataWords = 7;
  // Unlike a WAV, the data chunk's header is not written again at 20 + FormatLength.
  r.FormatLength = 24;
  soundfile::CompleteSoundFile(r);
  // At 20 + 24 = 44 a second data header would have overwritten the first eight bytes of the
  // stream.
  EXPECT_EQ(File(r.Path).substr(44, stream.size()), stream);
  r.FormatLength = 16;
  soundfile::CompleteSoundFile(r);
  EXPECT_EQ(runtime::LastFileError, 0);
  const std::string bytes = File(r.Path);
  // Offset 28 is the byte rate in a plain WAV header; an MPS file keeps the packed value and key
  // there.
  EXPECT_EQ(ReadLe32(bytes, 28), 123456);
  EXPECT_EQ(ReadLe32(bytes, 40), 14);
  EXPECT_EQ(bytes.substr(44, stream.size()), stream);
  // The comparison runs to the end of the file, so completing twice must leave one description
  // chunk, not two.
  EXPECT_EQ(bytes.substr(44 + stream.size()), kDefaultInfo);
  EXPECT_EQ(ReadLe32(bytes, 4), static_cast<std::int32_t>(bytes.size() - 8));

  SoundFileRecord back = Marked(r.Path);
  soundfile::ReadSoundFile(back, 1);
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(back.MpsValue, 1234);
  EXPECT_EQ(back.MpsKey, 56);
  EXPECT_EQ(back.DataWords, 7);
  // The record was written with the default 44100; the rate read back is the frame's.
  EXPECT_EQ(back.SampleRate, 48000);
  EXPECT_EQ(back.Title, "Bez opisu");
  EXPECT_EQ(riff::CurrentDescription.icrd, "2024-03-15");
}

// The batch's road: an MP2 with its description in, a WAV with the defaults out.
TEST_F(SoundFileTest, Mp2SourceBecomesACompletedWav) {
  // 4 + 996 bytes give the 500 data words expected below.
  fake.dos().AddFile("C:\\SND\\SONG.MP2", kFrame + std::string(996, 'm'));
  fake.dos().AddFile("C:\\SND\\SONG.DAT", "Tyt=Piosenka\r\nTot=00:10.000\r\n");
  SoundFileRecord source;
  soundfile::FillSoundFileDefaults(source, soundfile::kSigDefaults);
  source.Name = "SONG";
  source.Path = "C:\\SND\\SONG.MP2";
  soundfile::ReadSoundFile(source, 1);
  EXPECT_EQ(runtime::LastFileError, 0);
  EXPECT_EQ(source.Kind, FileKind::kMp2);
  EXPECT_EQ(source.Title, "Piosenka");
  EXPECT_EQ(source.DataWords, 500);
  // "Tot=00:10.000" in the DAT file arrives as 10000 milliseconds.
  EXPECT_EQ(source.CueTimes[0], 10000);

  SoundFileRecord destination;
  soundfile::FillSoundFileDefaults(destination, soundfile::kWavDefaults);
  // Rate and channels are wanted from the source, but kind, path and word counts come along too
  // and have to be replaced afterwards.
  destination = source;
  destination.Kind = FileKind::kWav;
  destination.Path = "C:\\OUT.WAV";
  // Creation resets the current description, so "Piosenka" does not reach the WAV and the expected
  // file ends with the default chunk.
  soundfile::CreateSoundFile(destination);
  // The size of one decoded Layer II frame: 1152 samples * 2 channels * 2 bytes.
  const std::string pcm(4608, 'p');
  fake.dos().AddFile("C:\\OUT.WAV", File("C:\\OUT.WAV") + pcm);
  destination.HeaderWords = 22;
  destination.DataWords = static_cast<std::int32_t>(pcm.size() / 2);
  destination.TotalWords = destination.HeaderWords + destination.DataWords;
  soundfile::CompleteSoundFile(destination);
  EXPECT_EQ(runtime::LastFileError, 0);

  std::string expected = CanonicalWav(48000, 2, 4608) + pcm + kDefaultInfo;
  // CanonicalWav counts only header and audio; with the 50-byte description the form size becomes
  // 4702 - 8 = 4694.
  expected.replace(4, 4, Le32(static_cast<std::int64_t>(expected.size() - 8)));
  EXPECT_EQ(File("C:\\OUT.WAV"), expected);
}

}  // namespace
