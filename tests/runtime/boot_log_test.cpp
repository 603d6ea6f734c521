// The boot log on the in-memory DOS.
#include <optional>
#include <string>

#include "base/mazovia.h"
#include "fakes/fake_machine.h"
#include "gtest/gtest.h"
#include "runtime/boot_log.h"
#include "runtime/file_layer.h"
#include "runtime/startup_directory.h"

namespace {

constexpr char kBootLog[] = "C:\\AUDIO\\ORVABOOT.TXT";

// The current directory differs from the start-up directory on purpose: a log opened by its bare
// name would land in C:\ELSEWHERE, where the first test looks for it.
class BootLogTest : public ::testing::Test {
 protected:
  BootLogTest() {
    fake_.dos().AddDirectory("C:\\AUDIO");
    fake_.dos().AddDirectory("C:\\ELSEWHERE");
    fake_.dos().ChangeDirectory("C:\\ELSEWHERE");
    // A global that outlives the fixture, so it is set anew before each test.
    runtime::StartupDirectory = "C:\\AUDIO";
  }
  fakes::FakeMachine fake_;
};

TEST_F(BootLogTest, CreatesThenAppendsLinesInTheStartupDirectory) {
  runtime::LogBootLine("first");
  runtime::LogBootLine(base::Mz("Zwolniona pamięć"));
  EXPECT_EQ(fake_.dos().FileBytes(kBootLog),
            "first\r\n" + std::string(base::Mz("Zwolniona pamięć")) + "\r\n");
  EXPECT_FALSE(fake_.dos().Exists("C:\\ELSEWHERE\\ORVABOOT.TXT"));
  EXPECT_EQ(fake_.dos().OpenHandles(), 0);
}

TEST_F(BootLogTest, KeepsWhatEarlierRunsWroteWhateverTheLogsAttributes) {
  // A search that missed a hidden or system log would create the file anew over it.
  const struct {
    const char* name;
    std::uint8_t attributes;
  } rows[] = {{"plain", host::attr::kArchive},
              {"hidden", host::attr::kHidden | host::attr::kArchive},
              {"system", host::attr::kSystem}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Puts the earlier run's text back for each row; without it the second row would also hold the
    // line logged by the first.
    fake_.dos().AddFile(kBootLog, "earlier run\r\n");
    fake_.dos().SetAttributes(kBootLog, row.attributes);
    runtime::LogBootLine("this run");
    EXPECT_EQ(fake_.dos().FileBytes(kBootLog), "earlier run\r\nthis run\r\n");
  }
}

TEST_F(BootLogTest, LogThatCannotBeWrittenLosesTheLineSilently) {
  const struct {
    const char* name;
    bool read_only;
    bool startup_directory_missing;
  } rows[] = {{"read-only log", true, false}, {"start-up directory gone", false, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fake_.dos().AddFile(kBootLog, "old\r\n");
    fake_.dos().SetReadOnly(kBootLog, row.read_only);
    // Only the second row moves the global away. The log in C:\AUDIO is still there then, and must
    // not be found by some other route.
    if (row.startup_directory_missing) runtime::StartupDirectory = "C:\\GONE";
    runtime::LogBootLine("lost");
    EXPECT_EQ(fake_.dos().FileBytes(kBootLog), "old\r\n");
    // IoResult hands out the pending code and clears it, so a code left here would otherwise
    // surface at the caller's next check.
    EXPECT_EQ(runtime::IoResult(), 0) << "no error may stay pending";
    EXPECT_EQ(fake_.dos().OpenHandles(), 0);
    fake_.dos().SetReadOnly(kBootLog, false);
    runtime::StartupDirectory = "C:\\AUDIO";
  }
}

// A line goes in whole or not at all: a full disk leaves the log as it was, and a line
// an earlier run could not finish is ended before this run's line.
TEST_F(BootLogTest, LineGoesInWholeOrNotAtAll) {
  // The line is 15 characters and takes 17 bytes with its CR LF, so 10 free bytes are too few and
  // 100 are enough. An empty disk_free sets no limit, and an empty before or after means that
  // there is no log file.
  const struct {
    const char* name;
    std::optional<std::string> before;
    std::optional<std::uint64_t> disk_free;
    std::optional<std::string> after;
  } rows[] = {
      {"full disk, log there", "old\r\n", 10, "old\r\n"},
      {"full disk, no log", std::nullopt, 10, std::nullopt},
      {"a cut line before", "old\r\nDostep", {}, "old\r\nDostep\r\nthis run's line\r\n"},
      {"room enough", "old\r\n", 100, "old\r\nthis run's line\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Lifts the limit of the row before, so that the row's own limit is in force only from the
    // setting below, once the old log is in place.
    fake_.dos().disk_free.reset();
    fake_.dos().Delete(kBootLog);
    if (row.before) fake_.dos().AddFile(kBootLog, *row.before);
    fake_.dos().disk_free = row.disk_free;
    runtime::LogBootLine("this run's line");
    EXPECT_EQ(fake_.dos().FileBytes(kBootLog), row.after);
    EXPECT_EQ(runtime::IoResult(), 0);
    EXPECT_EQ(fake_.dos().OpenHandles(), 0);
  }
}

TEST_F(BootLogTest, CodeLeftByTheCallerDoesNotLoseTheLine) {
  runtime::DataFile missing;
  runtime::Assign(missing, "C:\\NONE.TXT");
  // The code is left uncollected on purpose: LogBootLine has to write with it pending, and
  // afterwards neither this code nor one of its own may remain.
  runtime::Reset(missing, 1);  // leaves 2 pending
  runtime::LogBootLine("kept");
  EXPECT_EQ(fake_.dos().FileBytes(kBootLog), "kept\r\n");
  EXPECT_EQ(runtime::IoResult(), 0);
}

}  // namespace
