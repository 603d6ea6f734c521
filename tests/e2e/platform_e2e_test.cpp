// The built program's boot log and its error ends, headless in a temporary drive C.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "process_watch.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;
using e2e::Drive;
using e2e::RunResult;
using e2e::TerminalSettings;

const std::string kIni = "[Nazwa programu]\r\nNazwa=ORVAKONWERTER\r\n[Konwersje]\r\nCzyOpusc=1\r\n";
const std::string kApology = "Przepraszamy, nie ma obsługi tego błędu w obecnej wersji programu";

std::vector<std::string> BootLog(const Drive& drive) {
  return e2e::CrLfLines(e2e::ReadFile(drive.root() / "ORVABOOT.TXT"));
}

bool IsFreeMemoryLine(const std::string& line) {
  const std::string head = "Dostepna pamiec RAM: ", tail = " B";
  if (!line.starts_with(head) || !line.ends_with(tail)) return false;
  const std::string field = line.substr(head.size(), line.size() - head.size() - tail.size());
  return field.size() >= 8 && field.back() != ' ' &&
         std::all_of(field.begin(), field.end(), [](char c) { return c == ' ' || isdigit(c); });
}

void ExpectStartupLines(const std::vector<std::string>& log, std::size_t at) {
  ASSERT_GE(log.size(), at + 3);
  EXPECT_TRUE(IsFreeMemoryLine(log[at])) << log[at];
  EXPECT_EQ(log[at + 1], "Rozdzielczosc ekranu:  640x480");
  EXPECT_EQ(log[at + 2], "Myszka: nie ma, przyciskow: 0");
}

TEST(BootLog, FirstRunCreatesItAndTheSecondAppends) {
  Drive drive;
  drive.CopyLibrary();
  drive.File("ORVAKONW.INI", kIni);
  ASSERT_EQ(drive.Run().exit_code, 0);
  const std::vector<std::string> first = BootLog(drive);
  ASSERT_EQ(first.size(), 5u);
  ExpectStartupLines(first, 0);
  EXPECT_TRUE(first[3].starts_with("Przydzielona pamiec RAM dla biblioteki MP2       -> od "))
      << first[3];
  EXPECT_EQ(first[4], "Zwolniona pamiec biblioteki MPx");

  ASSERT_EQ(drive.Run().exit_code, 0);
  const std::vector<std::string> both = BootLog(drive);
  ASSERT_EQ(both.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(both.begin(), both.begin() + 5), first);
  ExpectStartupLines(both, 5);
  EXPECT_EQ(both[9], "Zwolniona pamiec biblioteki MPx");
}

TEST(BootLog, ReadOnlyLogCostsTheLinesAndNothingElse) {
  Drive drive;
  drive.CopyLibrary();
  drive.File("ORVAKONW.INI", kIni);
  std::filesystem::copy_file(std::filesystem::path(ZARYSEK_FIXTURES) / "ST48.MP2",
                             drive.root() / "ST48.MP2");
  drive.File("ORVABOOT.TXT", "earlier\r\n");
  // No write permission bits: read-only for the program even when it runs as root.
  chmod((drive.root() / "ORVABOOT.TXT").c_str(), 0444);
  const RunResult run = drive.Run();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(e2e::ReadFile(drive.root() / "ORVABOOT.TXT"), "earlier\r\n");
  EXPECT_GT(std::filesystem::file_size(drive.root() / "ST48.WAV"), 44u) << run.output;
  EXPECT_TRUE(std::filesystem::exists(drive.root() / "ST48.OBW")) << run.output;
}

// The fatal message's three seconds are real here: one run only.
TEST(ErrorEnds, MissingLibraryShowsTheMessageOnRowElevenAndLogsIt) {
  Drive drive;
  drive.File("ORVAKONW.INI", kIni);
  const RunResult run = drive.Run({.terminal = true});
  const std::string message = "Nie znaleziono zbioru DAZ_ADEx.BIN";
  EXPECT_NE(run.output.find("\x1b[11;23H" + message + "\r\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("exit=0"), std::string::npos) << run.output;
  const std::vector<std::string> log = BootLog(drive);
  ASSERT_EQ(log.size(), 4u);
  ExpectStartupLines(log, 0);
  EXPECT_EQ(log.back(), message);
  // The terminal settings printed before and after the program are the same.
  const std::vector<std::string> settings = TerminalSettings(run.output);
  ASSERT_EQ(settings.size(), 2u) << run.output;
  EXPECT_EQ(settings[0], settings[1]);
}

// A start in a directory outside drive C: (ZARYSEK_DRIVE_C set elsewhere) is said and
// ends the run with the fatal message: the INI, the library and the MP2 files there are
// not taken for those of another directory, and no boot log is written anywhere.
TEST(ErrorEnds, AStartOutsideDriveCIsSaidAndConvertsNothing) {
  Drive drive;  // drive C:
  drive.CopyLibrary();
  drive.File("ORVAKONW.INI", kIni);
  fs::copy_file(fs::path(ZARYSEK_FIXTURES) / "MONO32.MP2", drive.root() / "C.MP2");
  const fs::path outside = drive.root().string() + "-outside";
  fs::create_directory(outside);
  fs::copy_file(drive.root() / "DAZ_ADE2.BIN", outside / "DAZ_ADE2.BIN");
  fs::copy_file(drive.root() / "ORVAKONW.INI", outside / "ORVAKONW.INI");
  fs::copy_file(fs::path(ZARYSEK_FIXTURES) / "ST48.MP2", outside / "A.MP2");
  const RunResult run = drive.Run({.start = "../" + outside.filename().string()});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("Katalog startowy poza dyskami DOS !"), std::string::npos)
      << run.output;
  for (const fs::path& directory : {drive.root(), outside}) {
    SCOPED_TRACE(directory.string());
    EXPECT_FALSE(fs::exists(directory / "ORVABOOT.TXT"));
    EXPECT_FALSE(fs::exists(directory / "A.WAV"));
    EXPECT_FALSE(fs::exists(directory / "C.WAV"));
  }
  fs::remove_all(outside);
}

// A decoder library that someone else could have written or replaced is native code
// nobody vouches for: refused as a missing one, before any of it runs.
TEST(ErrorEnds, ALibraryOthersCouldHaveWrittenIsRefusedAsMissing) {
  // Each run shows the fatal message for its three seconds: one row a kind.
  const char* rows[] = {"writable by its group", "another user's",
                        "in a directory its group may write"};
  for (const char* row : rows) {
    SCOPED_TRACE(row);
    const std::string kind = row;
    Drive drive;
    const fs::path radio = drive.Directory("radio");
    drive.CopyLibrary("radio");
    drive.File("radio/ORVAKONW.INI", kIni);
    fs::copy_file(fs::path(ZARYSEK_FIXTURES) / "MONO32.MP2", radio / "A.MP2");
    const fs::path library = radio / "DAZ_ADE2.BIN";
    if (kind == "writable by its group") {
      fs::permissions(library, fs::perms::group_write, fs::perm_options::add);
    } else if (kind == "another user's") {
      ASSERT_EQ(chown(library.c_str(), 65534, 65534), 0);
    } else {
      fs::permissions(radio, fs::perms::group_write, fs::perm_options::add);
    }
    const RunResult run = drive.Run({.start = "radio"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.output.find("Nie znaleziono zbioru DAZ_ADEx.BIN"), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(radio / "A.WAV"));
    EXPECT_EQ(e2e::ReadFile(radio / "ORVABOOT.TXT").find("Przydzielona"), std::string::npos);
  }
}

TEST(ErrorEnds, RunTimeFaultsAfterStartUpAreReportedWithTheirNumbers) {
  const struct {
    const char* fault;
    const char* report;
  } rows[] = {{"divide", "Błąd numer: 200"}, {"memory", "Błąd numer: 216"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fault);
    Drive drive;
    drive.CopyLibrary();
    drive.File("ORVAKONW.INI", kIni);
    const RunResult run = drive.Run(
        {.environment = {{"ZARYSEK_TEST_FAULT", row.fault}}, .program = "zarysek_test_faults"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.output.find(std::string(row.report) + "\n\n" + kApology + "\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Runtime error"), std::string::npos) << run.output;
    const std::vector<std::string> log = BootLog(drive);
    EXPECT_EQ(log.size(), 3u) << "the start-up lines only";
  }
}

// The program itself has no fault on request: with the test aid's variable set it runs
// as ever, and converts.
TEST(ErrorEnds, TheProgramItselfIgnoresTheTestFaultVariable) {
  for (const char* fault : {"divide", "memory"}) {
    SCOPED_TRACE(fault);
    Drive drive;
    drive.CopyLibrary();
    drive.File("ORVAKONW.INI", kIni);
    fs::copy_file(fs::path(ZARYSEK_FIXTURES) / "MONO32.MP2", drive.root() / "A.MP2");
    const RunResult run = drive.Run({.environment = {{"ZARYSEK_TEST_FAULT", fault}}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output.find("Błąd numer"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(drive.root() / "A.OBW")) << run.output;
  }
  const std::string program = e2e::ReadFile(fs::path(ZARYSEK_BIN_DIR) / "zarysek");
  EXPECT_EQ(program.find("ZARYSEK_TEST_FAULT"), std::string::npos) << "no trace of the aid";
}

}  // namespace
