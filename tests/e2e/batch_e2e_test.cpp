// The built program converting real files, headless, in a temporary drive C: every WAV
// against mpg123's decode of the same file, every OBW against the independent script.
#include <chrono>
#include <cstdio>
#include <ctime>

#include "program_run.h"
#include "support/bytes.h"

namespace {

namespace fs = std::filesystem;
using e2e::ReadFile;
using e2e::RunResult;
using support::At16;
using support::At32;

bool HaveCommand(const std::string& probe) {
  return std::system((probe + " >/dev/null 2>&1").c_str()) == 0;
}

// The top-level chunks of a RIFF file, by id (the first of each), bodies cut to the file.
std::map<std::string, std::string> Chunks(const std::string& riff) {
  std::map<std::string, std::string> chunks;
  if (riff.size() < 12 || riff.compare(0, 4, "RIFF") != 0) return chunks;
  for (std::size_t at = 12; at + 8 <= riff.size();) {
    const std::uint32_t size = At32(riff, at + 4);
    chunks.emplace(riff.substr(at, 4), riff.substr(at + 8, size));
    at += 8 + std::size_t{size} + (size & 1);
  }
  return chunks;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
  return text;
}

// Drive C for one test. The program starts in C:\RADIO, which holds ORVAKONW.INI and
// the decoder library; the MP2 files are in C:\RADIO\MP2.
class BatchDrive {
 public:
  BatchDrive() {
    fs::create_directories(mp2());
    fs::create_directories(wav());
    drive_.CopyLibrary("radio");
    Ini({"KatZbMPG=C:\\RADIO\\MP2", "KatZbWAV=C:\\WAV"});
  }

  fs::path radio() const { return drive_.root() / "radio"; }
  fs::path mp2() const { return radio() / "mp2"; }
  fs::path wav() const { return drive_.root() / "wav"; }

  void Ini(const std::vector<std::string>& konwersje) const {
    std::string text = "[Nazwa programu]\r\nNazwa=ORVAKONWERTER\r\n[Konwersje]\r\n";
    for (const std::string& line : konwersje) text += line + "\r\n";
    drive_.File("radio/ORVAKONW.INI", text);
  }
  fs::path Fixture(const std::string& name, const std::string& as = "") const {
    const fs::path to = mp2() / (as.empty() ? name : as);
    fs::copy_file(fs::path(ZARYSEK_FIXTURES) / name, to, fs::copy_options::overwrite_existing);
    return to;
  }

  // Runs zarysek in C:\RADIO, headless, with the dialogs' texts mirrored.
  RunResult Run(e2e::RunOptions options = {}) const {
    options.start = "radio";
    options.mirror = true;
    return drive_.Run(options);
  }

 private:
  e2e::Drive drive_;
};

// mpg123's own decode of the file: its WAV's fmt and data chunks.
struct Reference {
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::string pcm;
};

Reference Mpg123(const fs::path& mp2, const fs::path& scratch) {
  const fs::path out = scratch / (mp2.filename().string() + ".ref.wav");
  std::system(("mpg123 -q -w '" + out.string() + "' '" + mp2.string() + "' 2>/dev/null").c_str());
  const auto chunks = Chunks(ReadFile(out));
  fs::remove(out);
  Reference ref;
  if (chunks.count("fmt ") && chunks.at("fmt ").size() >= 8) {
    ref.channels = At16(chunks.at("fmt "), 2);
    ref.rate = At32(chunks.at("fmt "), 4);
  }
  if (chunks.count("data")) ref.pcm = chunks.at("data");
  return ref;
}

std::string ReferenceObw(const fs::path& wav, const fs::path& scratch) {
  const fs::path out = scratch / (wav.filename().string() + ".ref.obw");
  const std::string script = std::string(ZARYSEK_SOURCE_DIR) + "/tests/tools/obw_reference.py";
  std::system(("python3 '" + script + "' '" + wav.string() + "' '" + out.string() + "'").c_str());
  std::string obw = ReadFile(out);
  fs::remove(out);
  return obw;
}

class BatchE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveCommand("mpg123 --version") || !HaveCommand("python3 --version"))
      GTEST_SKIP() << "mpg123 and python3 are the references";
  }

  // The WAV of `base` holds mpg123's PCM with its rate and channels, the default
  // description, and its OBW is the script's. Outputs are on the host as BASE.WAV and
  // BASE.OBW, or `output` + ".wav" / ".obw" when the source has a long name.
  void ExpectConverted(const std::string& mp2_name, const std::string& base,
                       const std::string& output = "") {
    SCOPED_TRACE(mp2_name);
    const fs::path wav = drive_.wav() / (output.empty() ? base + ".WAV" : output + ".wav");
    const std::string bytes = ReadFile(wav);
    ASSERT_GE(bytes.size(), 44u) << wav;
    const Reference ref = Mpg123(drive_.mp2() / mp2_name, drive_.wav().parent_path());
    auto chunks = Chunks(bytes);
    EXPECT_EQ(At32(bytes, 40), ref.pcm.size());
    EXPECT_TRUE(chunks["data"] == ref.pcm) << "PCM differs from mpg123's";
    if (!ref.pcm.empty()) {
      EXPECT_EQ(At16(bytes, 22), ref.channels);
      EXPECT_EQ(At32(bytes, 24), ref.rate);
    }
    const std::string& info = chunks["LIST"];
    EXPECT_EQ(info.substr(0, 4), "INFO");
    EXPECT_NE(info.find(std::string("ICMT\x0A\0\0\0Bez opisu\0", 18)), std::string::npos);
    EXPECT_NE(info.find("ICRD"), std::string::npos);
    EXPECT_TRUE(info.find(Today()) != std::string::npos || info.find(today_) != std::string::npos);
    const fs::path obw = drive_.wav() / (output.empty() ? base + ".OBW" : output + ".obw");
    EXPECT_EQ(ReadFile(obw), ReferenceObw(wav, drive_.wav().parent_path())) << obw;
  }

  std::string today_ = Today();
  BatchDrive drive_;
};

TEST_F(BatchE2e, EveryFixtureConvertsSampleForSampleAsMpg123) {
  const struct {
    const char* name;
    std::uint16_t channels;
    std::uint32_t rate;
    std::size_t pcm_bytes;
  } rows[] = {
      {"ST48.MP2", 2, 48000, 125 * 4608},  {"JS44.MP2", 2, 44100, 115 * 4608},
      {"MONO32.MP2", 1, 32000, 56 * 2304}, {"CRC48.MP2", 2, 48000, 84 * 4608},
      {"LSF22.MP2", 2, 22050, 58 * 4608},  {"CUT.MP2", 2, 48000, 10 * 4608},  // cut in a frame
  };
  for (const auto& row : rows) drive_.Fixture(row.name);
  const RunResult run = drive_.Run();
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Zamienionych zbiorow *.MP2 ->    6"), std::string::npos) << run.output;
  for (const auto& row : rows) {
    const std::string base = fs::path(row.name).stem().string();
    ExpectConverted(row.name, base);
    const std::string wav = ReadFile(drive_.wav() / (base + ".WAV"));
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(At32(wav, 40), row.pcm_bytes) << row.name;
    if (row.channels != 0) {
      EXPECT_EQ(At16(wav, 22), row.channels) << row.name;
      EXPECT_EQ(At32(wav, 24), row.rate) << row.name;
    }
  }
}

// Streams as other programs leave them, in one batch: each WAV gets the header of what
// it holds and the PCM of its reference (mpg123's decode of the file or of its standard
// twin, or of the first frame of ST48.MP2 for the streams of one frame, whatever tags
// follow it, or of the Layer III stream without its VBRI frame). The stream whose
// format changes comes right after a file of its first format and is decoded whole in
// that format: 42 frames of 48 kHz stereo, then 28 of 32 kHz mono at 48 kHz, 1728
// stereo samples each.
TEST_F(BatchE2e, RealWorldStreamsSayWhatTheyHoldAndAreDecodedWhole) {
  const struct {
    const char* name;
    std::uint16_t channels;
    std::uint32_t rate;
    std::size_t pcm_bytes;
    const char* reference;  // nullptr: the length only
  } rows[] = {
      {"TAGGED.MP2", 2, 44100, 39 * 4608, "TAGGED.MP2"},    // an ID3v2 tag in front
      {"WRAPPED.MP2", 1, 44100, 39 * 2304, "WRAPPED.MP2"},  // RIFF WAVE, format tag 0x0050
      {"JUNK.MP2", 2, 32000, 28 * 4608, "JUNK.MP2"},
      {"CUTHEAD.MP2", 2, 44100, 39 * 4608, "CUTHEAD.MP2"},  // a 32 kHz mono frame cut
      {"FREE44.MP2", 2, 44100, 39 * 4608, "TWIN44.MP2"},
      {"FREE32.MP2", 2, 32000, 28 * 4608, "TWIN32.MP2"},
      {"ONEFRAME.MP2", 2, 48000, 4608, "ST48.MP2"},
      {"ONEV1.MP2", 2, 48000, 4608, "ST48.MP2"},           // one frame, an ID3v1 tag
      {"ONEAPE.MP2", 2, 48000, 4608, "ST48.MP2"},          // APEv2, Lyrics3 and ID3v1
      {"ONEV2V1.MP2", 2, 48000, 4608, "ST48.MP2"},         // ID3v2 in front, ID3v1 behind
      {"L3VBRI.MP2", 2, 44100, 40 * 4608, "L3PLAIN.MP2"},  // a VBRI frame in front
      {"A48.MP2", 2, 48000, 125 * 4608, "ST48.MP2"},
      {"CHANGE.MP2", 2, 48000, (42 * 1152 + 28 * 1728) * 4, nullptr},
  };
  for (const auto& row : rows)
    drive_.Fixture(std::string(row.name) == "A48.MP2" ? "ST48.MP2" : row.name, row.name);
  const RunResult run = drive_.Run();
  EXPECT_EQ(run.exit_code, 0) << run.output;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string base = fs::path(row.name).stem().string();
    const fs::path wav = drive_.wav() / (base + ".WAV");
    const std::string bytes = ReadFile(wav);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(At16(bytes, 22), row.channels);
    EXPECT_EQ(At32(bytes, 24), row.rate);
    EXPECT_EQ(At32(bytes, 28), row.rate * 2 * row.channels);
    EXPECT_EQ(At32(bytes, 40), row.pcm_bytes);
    if (row.reference != nullptr) {
      const Reference ref =
          Mpg123(fs::path(ZARYSEK_FIXTURES) / row.reference, drive_.wav().parent_path());
      EXPECT_TRUE(Chunks(bytes)["data"] == ref.pcm.substr(0, row.pcm_bytes))
          << "PCM differs from mpg123's decode of " << row.reference;
    }
    EXPECT_EQ(ReadFile(drive_.wav() / (base + ".OBW")),
              ReferenceObw(wav, drive_.wav().parent_path()));
  }
}

// A file without MPEG audio in it is told in the error box with its name, gets no WAV
// and no OBW, and is not counted; the batch goes on.
TEST_F(BatchE2e, FileWithoutMpegAudioIsToldAndGetsNoWav) {
  const char* const silent[] = {"EMPTY.MP2", "TAGONLY.MP2", "TEXT.MP2", "GARBAGE.MP2"};
  for (const char* name : silent) drive_.Fixture(name);
  drive_.Fixture("CUT.MP2");
  const RunResult run = drive_.Run();
  EXPECT_EQ(run.exit_code, 0) << run.output;
  for (const char* name : silent) {
    SCOPED_TRACE(name);
    const std::string base = fs::path(name).stem().string();
    EXPECT_NE(run.output.find("Błąd: Nieprawidłowy format zbioru !\nC:\\RADIO\\MP2\\" +
                              std::string(name) + "\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(drive_.wav() / (base + ".WAV")));
    EXPECT_FALSE(fs::exists(drive_.wav() / (base + ".OBW")));
  }
  EXPECT_NE(run.output.find("Zamienionych zbiorow *.MP2 ->    1"), std::string::npos) << run.output;
  ExpectConverted("CUT.MP2", "CUT");
  EXPECT_EQ(std::distance(fs::directory_iterator(drive_.wav()), fs::directory_iterator()), 2);
}

TEST_F(BatchE2e, NamesAreUpperCaseBaseNamesOfEightAtMost) {
  const struct {
    const char* host_name;
    const char* base;
    const char* output;  // the outputs' host stem, when not the base name
  } rows[] = {
      {"abc.mp2", "ABC", ""},
      {"ABCDEFGH.MP2", "ABCDEFGH", ""},
      // Not an 8.3 name: the program sees its alias, the outputs keep the source's name.
      {"dluganazwa.mp2", "DLUGAN~1", "dluganazwa"},
  };
  for (const auto& row : rows) drive_.Fixture("CUT.MP2", row.host_name);
  const RunResult run = drive_.Run();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.host_name);
    const std::string output = *row.output ? std::string(row.output) : std::string(row.base);
    const char* wav = *row.output ? ".wav" : ".WAV";
    const char* obw = *row.output ? ".obw" : ".OBW";
    EXPECT_TRUE(fs::exists(drive_.wav() / (output + wav)));
    EXPECT_TRUE(fs::exists(drive_.wav() / (output + obw)));
    ExpectConverted(row.host_name, row.base, row.output);
  }
  EXPECT_NE(run.output.find("DLUGAN~1.MP2 na DLUGAN~1.WAV"), std::string::npos) << run.output;
}

TEST_F(BatchE2e, ReadOnlySourceConvertsLikeAnyOther) {
  const fs::path mp2 = drive_.Fixture("JS44.MP2");
  fs::permissions(mp2, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  drive_.Run();
  ExpectConverted("JS44.MP2", "JS44");
  EXPECT_EQ(ReadFile(mp2), ReadFile(fs::path(ZARYSEK_FIXTURES) / "JS44.MP2"));
}

// Root reads any file whatever its mode, so the program runs as nobody here. A source
// that cannot be read is shown with its name, gets no WAV and is not counted.
TEST_F(BatchE2e, UnreadableSourceIsReportedAndTheBatchGoesOn) {
  drive_.Fixture("CUT.MP2");
  fs::permissions(drive_.Fixture("ST48.MP2", "LOCKED.MP2"), fs::perms::none);
  const RunResult run = drive_.Run({.as_nobody = true, .mirror = true});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Dostęp do zbioru zabroniony"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("LOCKED.MP2"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Zamienionych zbiorow *.MP2 ->    1"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(drive_.wav() / "LOCKED.WAV"));
  EXPECT_FALSE(fs::exists(drive_.wav() / "LOCKED.OBW"));
  ExpectConverted("CUT.MP2", "CUT");
}

// Esc asks; a second Esc answers "~Nie" and the decoding goes on. With no second key the
// dialog takes Enter, "~Tak": the file ends where it stopped and is still completed.
TEST_F(BatchE2e, AbortQuestionContinuesOrEndsTheFile) {
  drive_.Fixture("ST48.MP2");
  drive_.Run({.keys = "\x1b\x1b"});
  ExpectConverted("ST48.MP2", "ST48");

  const RunResult run = drive_.Run({.keys = "\x1b"});
  EXPECT_NE(run.output.find("Czy przerwa"), std::string::npos) << run.output;
  const std::string wav = ReadFile(drive_.wav() / "ST48.WAV");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_LT(At32(wav, 40), 125u * 4608);
  EXPECT_NE(Chunks(wav)["LIST"].find("Bez opisu"), std::string::npos);
  EXPECT_EQ(ReadFile(drive_.wav() / "ST48.OBW"),
            ReferenceObw(drive_.wav() / "ST48.WAV", drive_.wav().parent_path()));
  EXPECT_NE(run.output.find("Zamienionych zbiorow *.MP2 ->    1"), std::string::npos) << run.output;
}

TEST_F(BatchE2e, DeleteWavKeepsOnlyTheEnvelopes) {
  drive_.Ini({"KatZbMPG=C:\\RADIO\\MP2", "KatZbWAV=C:\\WAV", "CzyKasowanieWAV=1"});
  drive_.Fixture("CUT.MP2");
  drive_.Fixture("MONO32.MP2");
  const RunResult run = drive_.Run();
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_FALSE(fs::exists(drive_.wav() / "CUT.WAV"));
  EXPECT_FALSE(fs::exists(drive_.wav() / "MONO32.WAV"));
  // 32000 Hz mono: 56 frames of 1152 samples, blocks of 320.
  EXPECT_EQ(ReadFile(drive_.wav() / "MONO32.OBW").size(), 128u + 56 * 1152 / 320);
  EXPECT_EQ(ReadFile(drive_.wav() / "CUT.OBW").size(), 128u + 10 * 1152 / 480);
}

TEST_F(BatchE2e, DirectoryWithoutMp2FilesCountsNone) {
  std::ofstream(drive_.mp2() / "NOTES.TXT") << "no sound here";
  const RunResult run = drive_.Run();
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Zamienionych zbiorow *.MP2 ->    0"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::is_empty(drive_.wav()));
  EXPECT_NE(ReadFile(drive_.radio() / "ORVABOOT.TXT").find("Zwolniona pamiec biblioteki MPx"),
            std::string::npos);
}

TEST_F(BatchE2e, CommandLineParameterConvertsNothing) {
  drive_.Fixture("CUT.MP2");
  const RunResult run = drive_.Run({.arguments = {"X"}});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Kasowanie zbior"), std::string::npos)
      << run.output;  // the title block
  EXPECT_TRUE(fs::is_empty(drive_.wav()));
  EXPECT_EQ(run.output.find("Zamienionych"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(drive_.radio() / "ORVABOOT.TXT").find("Zwolniona"), std::string::npos);
}

}  // namespace
