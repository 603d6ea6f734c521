// The built program when its output cannot be written: a WAV directory of another
// owner, an earlier run's write-protected WAV, a disk that fills in the middle of a WAV.
// Each fault is shown with the file's name, the file is not counted, the batch goes on,
// and no WAV or OBW is left whose header disagrees with its bytes.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "golden.h"
#include "program_run.h"
#include "support/bytes.h"

namespace {

namespace fs = std::filesystem;
using support::At32;

std::string Ini(const std::string& wav_directory) {
  return "[Nazwa programu]\r\nNazwa=ORVAKONWERTER\r\n[Konwersje]\r\n"
         "KatZbMPG=C:\\RADIO\\MP2\r\nKatZbWAV=" +
         wav_directory + "\r\n";
}

// A WAV whose sizes agree with its length, and its OBW whose header agrees with its own.
void ExpectWhole(const fs::path& wav_path, const fs::path& obw_path) {
  SCOPED_TRACE(wav_path.string());
  const std::string wav = e2e::ReadFile(wav_path);
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(At32(wav, 4), wav.size() - 8);
  EXPECT_LE(44u + At32(wav, 40), wav.size());
  EXPECT_NE(wav.find("LIST"), std::string::npos);
  const std::string obw = e2e::ReadFile(obw_path);
  ASSERT_GE(obw.size(), 128u);
  EXPECT_EQ(At32(obw, 4), obw.size() - 8);
  EXPECT_EQ(obw.size(), 128u + At32(obw, 28) - 1);
}

class OutputFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(drive_.root() / "radio" / "mp2");
    fs::create_directories(wav());
    drive_.CopyLibrary("radio");
    for (const char* name : {"CUT.MP2", "ST48.MP2"})
      fs::copy_file(fs::path(ZARYSEK_FIXTURES) / name, drive_.root() / "radio" / "mp2" / name);
  }
  void TearDown() override {
    if (mounted_) umount(wav().c_str());
    if (!other_.empty()) {
      std::error_code ignored;
      fs::permissions(other_, fs::perms::owner_all, ignored);
      fs::remove_all(other_, ignored);
    }
  }

  fs::path wav() const { return drive_.root() / "wav"; }
  // A directory outside drive C (whose directories a run as nobody opens to all), as
  // drive D, that nobody may not write.
  void OtherOwnersDrive() {
    std::string pattern = (fs::temp_directory_path() / "zarysek-other-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    other_ = pattern;
    fs::permissions(other_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
  }
  e2e::RunResult Run(bool as_nobody) const {
    e2e::RunOptions options{.start = "radio", .as_nobody = as_nobody, .mirror = true};
    if (!other_.empty()) options.environment["ZARYSEK_DRIVE_D"] = other_.string();
    return drive_.Run(options);
  }

  e2e::Drive drive_;
  bool mounted_ = false;
  fs::path other_;
};

TEST_F(OutputFaults, EachFaultIsShownWithItsFileAndNotCounted) {
  const struct {
    const char* name;
    const char* shown;  // the box's lines, as the mirror shows them
    const char* count;
    bool cut_converted;
  } rows[] = {
      {"directory of another owner",
       "Błąd: Dostęp do zbioru zabroniony !\nD:\\CUT.WAV\n"
       "Błąd: Dostęp do zbioru zabroniony !\nD:\\ST48.WAV\n",
       "Zamienionych zbiorow *.MP2 ->    0", false},
      {"write-protected WAV of an earlier run",
       "Błąd: Dostęp do zbioru zabroniony !\nC:\\WAV\\ST48.WAV\n",
       "Zamienionych zbiorow *.MP2 ->    1", true},
      // Written as on the host, the directory is shown and joined in its DOS form.
      {"write-protected WAV, its directory written with slashes",
       "Błąd: Dostęp do zbioru zabroniony !\nC:\\WAV\\ST48.WAV\n",
       "Zamienionych zbiorow *.MP2 ->    1", true},
      {"disk full in the middle of a WAV", "Błąd: Błąd w zapisie dysku !\nC:\\WAV\\ST48.WAV\n",
       "Zamienionych zbiorow *.MP2 ->    1", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string name = row.name;
    for (const auto& entry : fs::directory_iterator(wav())) fs::remove(entry.path());
    bool as_nobody = true;  // as nobody when run by root, which writes anywhere
    drive_.File("radio/ORVAKONW.INI", Ini("C:\\WAV"));
    if (name == "directory of another owner") {
      OtherOwnersDrive();
      drive_.File("radio/ORVAKONW.INI", Ini("D:\\"));
    } else if (name.starts_with("write-protected")) {
      if (name.ends_with("slashes")) drive_.File("radio/ORVAKONW.INI", Ini("/wav/"));
      drive_.File("wav/ST48.WAV", "an earlier run's");
      fs::permissions(wav() / "ST48.WAV",
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    } else {
      as_nobody = false;
      // 400 KB: CUT.WAV (46 KB) fits, ST48.WAV (576 KB) does not.
      if (mount("tmpfs", wav().c_str(), "tmpfs", 0, "size=400k,mode=0777") != 0) {
        GTEST_SKIP() << "a small tmpfs cannot be mounted here";
      }
      mounted_ = true;
    }

    const e2e::RunResult run = Run(as_nobody);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find(row.shown), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(row.count), std::string::npos) << run.output;
    EXPECT_EQ(fs::exists(wav() / "ST48.OBW"), false);
    if (name.starts_with("write-protected"))
      EXPECT_EQ(e2e::ReadFile(wav() / "ST48.WAV"), "an earlier run's");
    else
      EXPECT_FALSE(fs::exists(wav() / "ST48.WAV"));
    if (row.cut_converted)
      ExpectWhole(wav() / "CUT.WAV", wav() / "CUT.OBW");
    else
      EXPECT_TRUE(fs::is_empty(other_));
    TearDown();
    mounted_ = false;
    other_.clear();
  }
}

// Something where an OBW goes that cannot be made an OBW (a FIFO, a write-protected
// file, a directory): shown with the code that fits and the OBW's name, left as it was,
// and the file is not counted; its WAV stays whole.
TEST_F(OutputFaults, WhatStandsWhereAnObwGoesIsRefusedAndLeftAlone) {
  fs::remove(drive_.root() / "radio" / "mp2" / "ST48.MP2");
  drive_.File("radio/ORVAKONW.INI", Ini("C:\\WAV"));
  for (const char* kind : {"FIFO", "write-protected file", "directory"}) {
    SCOPED_TRACE(kind);
    const std::string what = kind;
    for (const auto& entry : fs::directory_iterator(wav())) fs::remove_all(entry.path());
    const fs::path obw = wav() / "CUT.OBW";
    if (what == "FIFO") {
      ASSERT_EQ(mkfifo(obw.c_str(), 0644), 0);
    } else if (what == "directory") {
      fs::create_directory(obw);
    } else {
      drive_.File("wav/CUT.OBW", "someone's");
      fs::permissions(obw, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    const e2e::RunResult run = Run(false);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Błąd: Dostęp do zbioru zabroniony !\nC:\\WAV\\CUT.OBW\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Nie można skasować"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Zamienionych zbiorow *.MP2 ->    0"), std::string::npos)
        << run.output;
    const fs::file_type left = fs::symlink_status(obw).type();
    EXPECT_EQ(left, what == "FIFO"        ? fs::file_type::fifo
                    : what == "directory" ? fs::file_type::directory
                                          : fs::file_type::regular);
    if (left == fs::file_type::regular) {
      EXPECT_EQ(e2e::ReadFile(obw), "someone's");
    }
    const std::string wav_bytes = e2e::ReadFile(wav() / "CUT.WAV");
    ASSERT_GE(wav_bytes.size(), 44u);
    EXPECT_EQ(At32(wav_bytes, 4), wav_bytes.size() - 8);
  }
}

// A WAV directory of 204 characters that nobody may write: the error box keeps the
// drive and the file name and shortens the directories between them to fit; the
// mirror shows the whole name.
TEST_F(OutputFaults, LongNameInTheErrorBoxKeepsItsFileName) {
  OtherOwnersDrive();
  std::string dos = "D:\\WAV";
  fs::path host = other_ / "WAV";
  for (int level = 1; level <= 22; ++level) {
    const std::string name = "POZIOM" + std::string(level < 10 ? "0" : "") + std::to_string(level);
    dos += "\\" + name;
    host /= name;
  }
  fs::create_directories(host);
  fs::permissions(host, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  fs::remove(drive_.root() / "radio" / "mp2" / "ST48.MP2");
  drive_.File("radio/ORVAKONW.INI", Ini(dos));
  const fs::path shots = drive_.Directory("shots");
  e2e::RunOptions options{.start = "radio",
                          .as_nobody = true,
                          .environment = {{"ZARYSEK_DRIVE_D", other_.string()},
                                          {"ZARYSEK_SCREENSHOTS", shots.string()}},
                          .mirror = true};
  const e2e::RunResult run = drive_.Run(options);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Błąd: Dostęp do zbioru zabroniony !\n" + dos + "\\CUT.WAV\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Zamienionych zbiorow *.MP2 ->    0"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::is_empty(host));
  // The box, from its frame to its button strip's edge.
  e2e::ExpectGolden(shots / "screen-001.png", e2e::GoldenPicture("error-long-name.png"),
                    {.x1 = 36, .y1 = 185, .x2 = 583, .y2 = 292});
}

// A WAV small enough to wait in the host's buffer until its close: the disk's refusal
// comes at the close, and is reported as the write's.
TEST_F(OutputFaults, DiskFullAtTheCloseIsReportedAsWell) {
  fs::remove(drive_.root() / "radio" / "mp2" / "ST48.MP2");
  drive_.File("radio/ORVAKONW.INI", Ini("C:\\WAV"));
  if (mount("tmpfs", wav().c_str(), "tmpfs", 0, "size=40k,mode=0777") != 0)
    GTEST_SKIP() << "a small tmpfs cannot be mounted here";
  mounted_ = true;
  const e2e::RunResult run = Run(false);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Błąd: Błąd podczas zapisu !\nC:\\WAV\\CUT.WAV\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Zamienionych zbiorow *.MP2 ->    0"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::is_empty(wav()));
}

// The boot log on a full disk: a line goes in whole or not at all, so the log keeps only
// whole lines, and once there is room again the next run's lines follow on their own.
TEST(BootLogOnAFullDisk, KeepsOnlyWholeLines) {
  e2e::Drive drive;
  const fs::path radio = drive.Directory("radio");
  if (mount("tmpfs", radio.c_str(), "tmpfs", 0, "size=2m,mode=0777") != 0)
    GTEST_SKIP() << "a small tmpfs cannot be mounted here";
  struct Unmount {
    const fs::path& at;
    ~Unmount() { umount(at.c_str()); }
  } unmount{radio};  // before the drive goes, whatever fails
  drive.CopyLibrary("radio");
  drive.File("radio/ORVAKONW.INI", Ini("C:\\RADIO"));
  // The log ends 6 bytes before the end of its page; then the disk is filled up.
  const std::string earlier = std::string(4088, 'x') + "\r\n";
  drive.File("radio/ORVABOOT.TXT", earlier);
  {
    std::ofstream fill(radio / "FILL", std::ios::binary);
    const std::string block(4096, '\0');
    while (fill.write(block.data(), block.size())) {
    }
  }
  const e2e::RunResult full = drive.Run({.start = "radio", .arguments = {"X"}});
  EXPECT_EQ(full.exit_code, 0) << full.output;
  EXPECT_EQ(e2e::ReadFile(radio / "ORVABOOT.TXT"), earlier);

  fs::remove(radio / "FILL");
  drive.Run({.start = "radio", .arguments = {"X"}});
  const std::string log = e2e::ReadFile(radio / "ORVABOOT.TXT");
  ASSERT_GT(log.size(), earlier.size());
  EXPECT_EQ(log.substr(0, earlier.size()), earlier);
  const std::vector<std::string> lines = e2e::CrLfLines(log.substr(earlier.size()));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("Dostepna pamiec RAM: ", 0), 0u) << lines[0];
  EXPECT_TRUE(log.ends_with("\r\n"));
}

}  // namespace
