// The built program on the names of a real file system: long names and their aliases,
// links among the outputs, deep directories and special files among the sources.
#include <sys/stat.h>

#include <set>

#include "process_watch.h"
#include "program_run.h"
#include "support/bytes.h"

namespace {

namespace fs = std::filesystem;
using e2e::ReadFile;
using e2e::RunResult;
using support::At32;

constexpr std::uint32_t kCutPcmBytes = 10 * 4608;  // CUT.MP2: ten whole frames
constexpr std::uint32_t kJs44PcmBytes = 115 * 4608;

// Drive C with a start-up directory `start` (the INI and the library), sources in `mp2`
// and outputs in `wav`, all relative to drive C.
class NamesDrive : public e2e::Drive {
 public:
  NamesDrive(std::string start, std::string mp2, std::string wav,
             const std::vector<std::string>& more = {})
      : start_(std::move(start)), mp2_(std::move(mp2)), wav_(std::move(wav)) {
    Directory(start_);
    Directory(mp2_);
    Directory(wav_);
    CopyLibrary(start_);
    std::string ini = "[Nazwa programu]\r\nNazwa=ORVAKONWERTER\r\n[Konwersje]\r\n";
    ini += "KatZbMPG=" + DosName(mp2_) + "\r\nKatZbWAV=" + DosName(wav_) + "\r\n";
    for (const std::string& line : more) ini += line + "\r\n";
    File(start_ + "/ORVAKONW.INI", ini);
  }

  static std::string DosName(const std::string& relative) {
    std::string name = "C:\\" + relative;
    for (char& c : name) c = c == '/' ? '\\' : c;
    return name;
  }
  fs::path start() const { return root() / start_; }
  fs::path mp2() const { return root() / mp2_; }
  fs::path wav() const { return root() / wav_; }
  fs::path Fixture(const std::string& name, const std::string& as) const {
    const fs::path to = mp2() / as;
    fs::copy_file(fs::path(ZARYSEK_FIXTURES) / name, to, fs::copy_options::overwrite_existing);
    return to;
  }

  // A run that must end by itself: one that does not within the time fails the test.
  RunResult RunWithin(int seconds) const {
    return e2e::FinishWithin(*this, Start({.start = start_, .mirror = true}), seconds);
  }

 private:
  std::string start_;
  std::string mp2_;
  std::string wav_;
};

// The data size a WAV's header claims; 0 when there is no WAV.
std::uint32_t DataBytes(const fs::path& wav) {
  const std::string bytes = ReadFile(wav);
  return bytes.size() >= 44 ? At32(bytes, 40) : 0;
}

// Every regular file below the directory, relative to it.
std::set<std::string> FilesBelow(const fs::path& directory) {
  std::set<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(directory))
    if (entry.is_regular_file() || entry.is_symlink())
      out.insert(fs::relative(entry.path(), directory).string());
  return out;
}

// A long-named source's outputs take its name; a WAV holding the same alias in the WAV
// directory is neither overwritten nor deleted.
TEST(NamesE2e, LongNamedSourcesGetOutputsOfTheirOwnName) {
  for (const char* deleting : {"0", "1"}) {
    SCOPED_TRACE(deleting);
    NamesDrive drive("radio", "radio/mp2", "wav", {std::string("CzyKasowanieWAV=") + deleting});
    drive.Fixture("JS44.MP2", "recording one.mp2");
    drive.File("wav/recording two.wav", "an older take");
    const RunResult run = drive.RunWithin(120);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("RECORD~1.MP2 na RECORD~1.WAV"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Zamienionych zbiorow *.MP2 ->    1"), std::string::npos);
    EXPECT_EQ(ReadFile(drive.wav() / "recording two.wav"), "an older take");
    EXPECT_EQ(ReadFile(drive.wav() / "recording one.obw").size(), 128u + kJs44PcmBytes / 4 / 441);
    if (*deleting == '0') {
      EXPECT_EQ(DataBytes(drive.wav() / "recording one.wav"), kJs44PcmBytes);
      EXPECT_EQ(
          FilesBelow(drive.wav()),
          (std::set<std::string>{"recording one.obw", "recording one.wav", "recording two.wav"}));
    } else {
      EXPECT_EQ(FilesBelow(drive.wav()),
                (std::set<std::string>{"recording one.obw", "recording two.wav"}));
    }
  }
}

// Outputs whose names are links get files of their own; nothing a link led to changes.
TEST(NamesE2e, OutputLinksAreReplacedNotWrittenThrough) {
  NamesDrive drive("radio", "radio/mp2", "wav");
  const fs::path source = drive.Fixture("JS44.MP2", "JS44.MP2");
  drive.File("outside.txt", "not an envelope");
  fs::create_symlink(source, drive.wav() / "JS44.WAV");
  fs::create_symlink(drive.root() / "outside.txt", drive.wav() / "JS44.OBW");
  drive.File("log.txt", "not a boot log");
  fs::create_symlink(drive.root() / "log.txt", drive.start() / "ORVABOOT.TXT");
  const RunResult run = drive.RunWithin(120);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(ReadFile(source), ReadFile(fs::path(ZARYSEK_FIXTURES) / "JS44.MP2"));
  EXPECT_EQ(ReadFile(drive.root() / "outside.txt"), "not an envelope");
  EXPECT_EQ(ReadFile(drive.root() / "log.txt"), "not a boot log");
  EXPECT_FALSE(fs::is_symlink(drive.wav() / "JS44.WAV"));
  EXPECT_FALSE(fs::is_symlink(drive.wav() / "JS44.OBW"));
  EXPECT_EQ(DataBytes(drive.wav() / "JS44.WAV"), kJs44PcmBytes);
  EXPECT_EQ(ReadFile(drive.wav() / "JS44.OBW").size(), 128u + kJs44PcmBytes / 4 / 441);
}

// Only *.MP2 host names count, and only regular files: a FIFO or a link to a device is
// passed over and the run still ends.
TEST(NamesE2e, OnlyRealMp2FilesAreConverted) {
  NamesDrive drive("radio", "radio/mp2", "wav");
  drive.Fixture("CUT.MP2", "CUT.MP2");
  for (const char* name : {"b.mp2x", "take1.mp2~", "c.mp2-old"}) drive.Fixture("CUT.MP2", name);
  ASSERT_EQ(mkfifo((drive.mp2() / "A.MP2").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", drive.mp2() / "Z.MP2");
  const RunResult run = drive.RunWithin(60);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Zamienionych zbiorow *.MP2 ->    1"), std::string::npos) << run.output;
  EXPECT_EQ(FilesBelow(drive.wav()), (std::set<std::string>{"CUT.OBW", "CUT.WAV"}));
  EXPECT_EQ(DataBytes(drive.wav() / "CUT.WAV"), kCutPcmBytes);
}

// A directory below drive C whose DOS name has `length` characters, in components of
// eight letters at most, so that the DOS name is the host name in upper case.
std::string Deep(std::string top, std::size_t length) {
  std::size_t room = length - 3 - top.size();
  for (; room > 9; room -= 9) top += "/DEEPDIRS";
  if (room == 1) {
    top.pop_back();
    room = 2;
  }
  return top + "/" + std::string(room - 1, 'D');
}

// A start-up directory of 72 characters and a WAV directory of 70 hold their files under
// their whole names; nothing appears beside them.
TEST(NamesE2e, DeepDirectoriesKeepWholeNames) {
  const std::string start = Deep("START", 72);
  const std::string wav = Deep("OUT", 70);
  ASSERT_EQ(NamesDrive::DosName(start).size(), 72u);
  ASSERT_EQ(NamesDrive::DosName(wav).size(), 70u);
  NamesDrive drive(start, start + "/MP2", wav);
  drive.Fixture("CUT.MP2", "CUT.MP2");
  const RunResult run = drive.RunWithin(120);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("Nie znaleziono"), std::string::npos) << run.output;
  EXPECT_EQ(DataBytes(drive.wav() / "CUT.WAV"), kCutPcmBytes);
  EXPECT_EQ(ReadFile(drive.wav() / "CUT.OBW").size(), 128u + kCutPcmBytes / 4 / 480);
  EXPECT_EQ(FilesBelow(drive.wav()), (std::set<std::string>{"CUT.OBW", "CUT.WAV"}));
  EXPECT_EQ(FilesBelow(drive.start()),
            (std::set<std::string>{"DAZ_ADE2.BIN", "MP2/CUT.MP2", "ORVABOOT.TXT", "ORVAKONW.INI"}));
  EXPECT_NE(ReadFile(drive.start() / "ORVABOOT.TXT").find("Zwolniona"), std::string::npos);
}

// Where a name cannot fit, nothing is made under a cut name: a start-up directory with no
// room for its files ends the run with the fatal message; a WAV directory with no room
// for its outputs gets none.
TEST(NamesE2e, NamesThatCannotFitAreNeverCut) {
  {
    const std::string start = Deep("START", 242);
    NamesDrive drive(start, "mp2", "wav");
    drive.Fixture("CUT.MP2", "CUT.MP2");
    const RunResult run = drive.RunWithin(60);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Za dluga nazwa katalogu startowego (ponad 241 znakow) !"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(
        FilesBelow(drive.root()),
        (std::set<std::string>{start + "/DAZ_ADE2.BIN", start + "/ORVAKONW.INI", "mp2/CUT.MP2"}));
  }
  {
    // The longest directory an INI line holds; an 8-letter name does not fit below it.
    const std::string wav = Deep("OUT", 246);
    NamesDrive drive("radio", "radio/mp2", wav);
    drive.Fixture("CUT.MP2", "ABCDEFGH.MP2");
    const RunResult run = drive.RunWithin(60);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(FilesBelow(drive.root() / "OUT").empty());
    // Reported as the WAV that cannot be made, and not counted.
    EXPECT_NE(run.output.find("Nie odnaleziono sc"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Zamienionych zbiorow *.MP2 ->    0"), std::string::npos);
  }
}

}  // namespace
