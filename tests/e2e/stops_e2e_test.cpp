// Stops and changes from outside, headless: a signal in the middle of a long file on a
// terminal, the file size limit, the WAV directory renamed or swapped in the middle of a
// long file, and output to a pipe that is closed at once.
#include <signal.h>

#include <chrono>
#include <thread>

#include "process_watch.h"
#include "program_run.h"
#include "support/bytes.h"

namespace {

namespace fs = std::filesystem;
using e2e::Drive;
using support::At32;

const std::string kIni = "[Nazwa programu]\r\nNazwa=ORVAKONWERTER\r\n";
constexpr int kLongMinutes = 20;

bool Installed(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A 20-minute 48 kHz stereo MP2, made once for the test process.
class LongSource {
 public:
  LongSource() : path_(fs::temp_directory_path() / ("zarysek-long-" + std::to_string(getpid()))) {
    const std::string make =
        "cd " + fs::temp_directory_path().string() + " && sox -n -r 48000 -c 2 -b 16 " +
        Name(".wav") + " synth 60 sine 440 vol 0.5 && twolame --quiet -b 256 " + Name(".wav") +
        " " + Name(".one") + " && for i in $(seq " + std::to_string(kLongMinutes) + "); do cat " +
        Name(".one") + "; done > " + Name("") + "; rm -f " + Name(".wav") + " " + Name(".one");
    made_ = std::system((make + " >/dev/null 2>&1").c_str()) == 0;
  }
  ~LongSource() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  bool made() const { return made_; }
  const fs::path& path() const { return path_; }

 private:
  std::string Name(const char* suffix) const { return path_.filename().string() + suffix; }
  fs::path path_;
  bool made_ = false;
};

const LongSource& Long() {
  static const LongSource source;
  return source;
}

// SIGINT, SIGTERM, SIGHUP or SIGQUIT while A of A and B is decoded on a terminal: A ends as a
// confirmed abort ends it, B is never started, the terminal is as it was, and the
// program ends normally (the closing dialog does not wait).
TEST(OutsideStops, ASignalEndsTheFileBeingDecodedAndTheRunNormally) {
  if (!Installed("sox") || !Installed("twolame") || !Installed("script"))
    GTEST_SKIP() << "sox, twolame or script missing";
  ASSERT_TRUE(Long().made());
  const struct {
    const char* name;
    int signal_number;
  } rows[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Drive drive;
    drive.CopyLibrary();
    drive.File("ORVAKONW.INI", kIni);
    fs::copy_file(Long().path(), drive.root() / "A.MP2");
    fs::copy_file(fs::path(ZARYSEK_FIXTURES) / "ST48.MP2", drive.root() / "B.MP2");
    const fs::path wav = drive.root() / "A.WAV";
    const pid_t script = drive.Start({.terminal = true});
    pid_t program = 0;
    const auto decoding = [&] {
      std::error_code missing;
      const std::uintmax_t size = fs::file_size(wav, missing);
      return !missing && size > 44;
    };
    for (int tries = 0; tries < 20000 && !(decoding() && (program = e2e::ProgramUnder(script)));
         ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(program, 0) << "the program decoding A";
    kill(program, row.signal_number);
    const e2e::RunResult run = e2e::FinishWithin(drive, script, 60);
    EXPECT_NE(run.output.find("exit=0"), std::string::npos) << run.output;
    const std::vector<std::string> settings = e2e::TerminalSettings(run.output);
    ASSERT_EQ(settings.size(), 2u) << run.output;
    EXPECT_EQ(settings[0], settings[1]) << "the terminal put back";

    const std::string bytes = e2e::ReadFile(wav);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(At32(bytes, 4) + 8, bytes.size()) << "the WAV completed";
    const std::uint32_t data = At32(bytes, 40);
    EXPECT_LT(data, std::uint32_t{kLongMinutes} * 60 * 48000 * 4) << "the decoding stopped";
    EXPECT_EQ(data % 4, 0u);
    const std::string obw = e2e::ReadFile(drive.root() / "A.OBW");
    ASSERT_GE(obw.size(), 128u);
    EXPECT_EQ(At32(obw, 4) + 8, obw.size()) << "the envelope computed";
    EXPECT_EQ(obw.size(), 128 + data / (4 * 480));
    EXPECT_FALSE(fs::exists(drive.root() / "B.WAV"));
    EXPECT_FALSE(fs::exists(drive.root() / "B.OBW"));
  }
}

// The WAV directory renamed (mv wav wav.old; mkdir wav) or, reached through a symbolic
// link, swapped for another, while A is decoded, and a user's A.WAV put where A's went:
// the program reopens, completes and removes only the WAV it created, so the user's file
// stays as it was, A is a failed file (shown, not counted), and B goes into the
// directory as it is now.
TEST(OutsideChanges, AWavDirectoryRenamedOrSwappedDuringTheRunIsNeverWrittenThrough) {
  if (!Installed("sox") || !Installed("twolame")) GTEST_SKIP() << "sox or twolame missing";
  ASSERT_TRUE(Long().made());
  for (const bool swapped_link : {false, true}) {
    SCOPED_TRACE(swapped_link ? "a symbolic link swapped, CzyKasowanieWAV=1" : "renamed");
    Drive drive;
    drive.CopyLibrary();
    drive.File("ORVAKONW.INI", kIni + "[Konwersje]\r\nKatZbMPG=C:\\MP2\r\nKatZbWAV=C:\\WAV\r\n" +
                                   (swapped_link ? "CzyKasowanieWAV=1\r\n" : ""));
    fs::create_directory(drive.root() / "MP2");
    fs::copy_file(Long().path(), drive.root() / "MP2" / "A.MP2");
    fs::copy_file(fs::path(ZARYSEK_FIXTURES) / "MONO32.MP2", drive.root() / "MP2" / "B.MP2");
    const fs::path wav = drive.root() / "WAV";
    if (swapped_link) {
      fs::create_directory(drive.root() / "first");
      fs::create_directory_symlink("first", wav);
    } else {
      fs::create_directory(wav);
    }
    const pid_t program = drive.Start({.mirror = true});
    const auto decoding = [&] {
      std::error_code missing;
      const std::uintmax_t size = fs::file_size(wav / "A.WAV", missing);
      return !missing && size > 44;
    };
    for (int tries = 0; tries < 20000 && !decoding(); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(decoding());
    const fs::path old = swapped_link ? drive.root() / "first" : drive.root() / "WAV.OLD";
    if (swapped_link) {
      fs::create_directory(drive.root() / "second");
      fs::create_directory_symlink("second", drive.root() / "next");
      fs::rename(drive.root() / "next", wav);  // the link replaced at once
    } else {
      fs::rename(wav, old);
      fs::create_directory(wav);
    }
    drive.File("WAV/A.WAV", "the user's");
    const e2e::RunResult run = e2e::FinishWithin(drive, program, 120);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(e2e::ReadFile(wav / "A.WAV"), "the user's");
    EXPECT_FALSE(fs::exists(wav / "A.OBW"));
    // The WAV opened again is refused; its removal is refused too, and said, since the WAV
    // this run made is left elsewhere.
    EXPECT_NE(run.output.find("Błąd: Dostęp do zbioru zabroniony !\nC:\\WAV\\A.WAV\n"
                              "Błąd: Nie można skasować zbioru: Dostęp do zbioru zabroniony !\n"
                              "C:\\WAV\\A.WAV\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Zamienionych zbiorow *.MP2 ->    1"), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(old / "A.OBW"));
    EXPECT_TRUE(fs::exists(wav / "B.OBW"));
    EXPECT_EQ(fs::exists(wav / "B.WAV"), !swapped_link);
  }
}

// A WAV that would pass the file size limit (ulimit -f) on a terminal: its write fails as
// on a full disk, so A is a failed file (shown in the error box, nothing of it left), the
// run goes on (the error box waits for the operator, whose stop ends it), the terminal is
// put back and the run ends normally.
TEST(OutsideStops, TheFileSizeLimitFailsTheWavAsAFullDiskWould) {
  if (!Installed("script")) GTEST_SKIP() << "script missing";
  Drive drive;
  drive.CopyLibrary();
  drive.File("ORVAKONW.INI", kIni);
  const std::string one = e2e::ReadFile(fs::path(ZARYSEK_FIXTURES) / "ST48.MP2");
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += one;
  drive.File("A.MP2", twelve);  // a WAV of about 2.3 MB
  fs::copy_file(fs::path(ZARYSEK_FIXTURES) / "MONO32.MP2", drive.root() / "B.MP2");
  // 1 MB: above the decoder library (loaded through a file in memory, which the limit
  // counts too), even as the sanitizers' build makes it.
  const pid_t script = drive.Start({.terminal = true, .file_size_limit = 1024 * 1024});
  const auto shown = [&] { return drive.OutputSoFar().find("C:\\A.WAV") != std::string::npos; };
  for (int tries = 0; tries < 20000 && !shown(); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const pid_t program = e2e::ProgramUnder(script);
  ASSERT_GT(program, 0) << "the program waiting in the error box: " << drive.OutputSoFar();
  kill(program, SIGTERM);
  const e2e::RunResult run = e2e::FinishWithin(drive, script, 60);
  EXPECT_NE(run.output.find("exit=0"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Błąd podczas zapisu"), std::string::npos) << run.output;
  const std::vector<std::string> settings = e2e::TerminalSettings(run.output);
  ASSERT_EQ(settings.size(), 2u) << run.output;
  EXPECT_EQ(settings[0], settings[1]) << "the terminal put back";
  EXPECT_FALSE(fs::exists(drive.root() / "A.WAV"));
  EXPECT_FALSE(fs::exists(drive.root() / "A.OBW"));
}

// Output to a pipe closed after its first byte (zarysek 2>&1 | head -c1): what cannot be
// written is dropped, and the batch ends with the same files as a run that is read.
TEST(OutsideStops, APipeClosedAtOnceLeavesTheBatchAsItWouldBe) {
  const char* fixtures[] = {"JS44.MP2", "MONO32.MP2", "ST48.MP2"};
  const auto run = [&](const Drive& drive, const std::string& tail) {
    drive.CopyLibrary();
    drive.File("ORVAKONW.INI", kIni);
    for (const char* name : fixtures)
      fs::copy_file(fs::path(ZARYSEK_FIXTURES) / name, drive.root() / name);
    const fs::path script = drive.root().string() + ".sh";
    std::ofstream(script) << "cd '" << drive.root().string() << "' && ZARYSEK_DRIVE_C='"
                          << drive.root().string()
                          << "' ZARYSEK_VIDEO=headless ZARYSEK_MIRROR=1 '" ZARYSEK_BIN_DIR
                             "/zarysek' </dev/null 2>&1 | "
                          << tail << "\nexit ${PIPESTATUS[0]}\n";
    const int status = std::system(("bash '" + script.string() + "'").c_str());
    fs::remove(script);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  Drive read, closed;
  ASSERT_EQ(run(read, "cat >/dev/null"), 0);
  ASSERT_EQ(run(closed, "head -c1 >/dev/null"), 0) << "ended normally, exit code 0";
  for (const char* name : fixtures) {
    for (const char* extension : {".WAV", ".OBW"}) {
      const std::string file = std::string(name).substr(0, std::string(name).find('.')) + extension;
      SCOPED_TRACE(file);
      const std::string expected = e2e::ReadFile(read.root() / file);
      EXPECT_GT(expected.size(), 128u);
      EXPECT_TRUE(e2e::ReadFile(closed.root() / file) == expected);
    }
  }
}

}  // namespace
