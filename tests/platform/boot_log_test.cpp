// The boot log and fatal-end stand-ins on the in-memory DOS.
#include <string>

#include "base/mazovia.h"
#include "fakes/fake_machine.h"
#include "gtest/gtest.h"
#include "platform/boot_log.h"
#include "platform/fatal.h"
#include "platform/startup_directory.h"
#include "riff/file_layer.h"

namespace {

constexpr char kBootLog[] = "C:\\AUDIO\\ORVABOOT.TXT";

// The current directory is deliberately not the start-up directory, so a log opened by its bare
// name would land in C:\ELSEWHERE and be noticed. StartupDirectory is a global, set afresh for
// each test.
class StandInTest : public ::testing::Test {
 protected:
  StandInTest() {
    fake_.dos().AddDirectory("C:\\AUDIO");
    fake_.dos().AddDirectory("C:\\ELSEWHERE");
    fake_.dos().ChangeDirectory("C:\\ELSEWHERE");
    platform::StartupDirectory = "C:\\AUDIO";
  }
  fakes::FakeMachine fake_;
};

TEST_F(StandInTest, CreatesThenAppendsLinesInTheStartupDirectory) {
  platform::LogBootLine("first");
  // The text is in the Mazovia code page, and the log must hold those same bytes, unconverted.
  platform::LogBootLine(base::Mz("Zwolniona pamięć"));
  EXPECT_EQ(fake_.dos().FileBytes(kBootLog),
            "first\r\n" + std::string(base::Mz("Zwolniona pamięć")) + "\r\n");
  EXPECT_FALSE(fake_.dos().Exists("C:\\ELSEWHERE\\ORVABOOT.TXT"));
  EXPECT_EQ(fake_.dos().OpenHandles(), 0);
}

TEST_F(StandInTest, KeepsWhatEarlierRunsWrote) {
  fake_.dos().AddFile(kBootLog, "earlier run\r\n");
  platform::LogBootLine("this run");
  EXPECT_EQ(fake_.dos().FileBytes(kBootLog), "earlier run\r\nthis run\r\n");
}

TEST_F(StandInTest, LogThatCannotBeWrittenLosesTheLineSilently) {
  const struct {
    const char* name;
    bool read_only;
    bool startup_directory_missing;
  } rows[] = {{"read-only log", true, false}, {"start-up directory gone", false, true}};
  // Both rows use one fixture, so each ends by undoing its read-only flag and directory; otherwise
  // the first cause of failure would still be there in the second row.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fake_.dos().AddFile(kBootLog, "old\r\n");
    fake_.dos().SetReadOnly(kBootLog, row.read_only);
    // This directory was never added to the DOS, so no log can be created in it.
    if (row.startup_directory_missing) platform::StartupDirectory = "C:\\GONE";
    platform::LogBootLine("lost");
    EXPECT_EQ(fake_.dos().FileBytes(kBootLog), "old\r\n");
    EXPECT_EQ(riff::IoResult(), 0) << "no error may stay pending";
    EXPECT_EQ(fake_.dos().OpenHandles(), 0);
    fake_.dos().SetReadOnly(kBootLog, false);
    platform::StartupDirectory = "C:\\AUDIO";
  }
}

// Ending the program arrives here as a thrown host::ProcessExit, which lets the test go on and
// look at the console. Coming back normally is the failure, and the exit code is 0 even for a
// fatal error.
TEST_F(StandInTest, FatalErrorShowsTheMessageAndEndsWithExitCodeZero) {
  try {
    platform::FatalError(base::Mz("Nie znaleziono zbioru DAZ_ADEx.BIN"));
    ADD_FAILURE() << "FatalError returned";
  } catch (const host::ProcessExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  EXPECT_EQ(fake_.console().lines,
            std::vector<std::string>{std::string(base::Mz("Nie znaleziono zbioru DAZ_ADEx.BIN"))});
}

}  // namespace
