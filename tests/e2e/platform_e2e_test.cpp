// The built program's boot log and its error ends, headless in a temporary drive C.
#include <sys/stat.h>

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
