/*
 * Runs the record files, the text files and the interrupt guard of the run-time's file layer on an
 * in-memory DOS. A test assigns a name, opens, transfers and closes, and then collects the one
 * pending code that the file calls share; collecting it also clears it. Record operations still
 * run while a code is pending, and a later failure replaces it, whereas reading and writing text
 * do nothing until it is collected. The guarded calls wrap the operation in a counted guard, of
 * which only the outermost pair writes the interrupt mask.
 */
#include "runtime/file_layer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "fakes/fake_machine.h"

namespace {

using fakes::FakeDos;
using runtime::DataFile;
using runtime::TextFile;

constexpr const char* kName = "C:\\SOUND\\TAKE.WAV";

// The pending code, the open mode and the guard depth belong to the run-time and not to a file, so
// they would carry over from one test to the next. SetUp puts the first two into a known state,
// and TearDown checks that the guard is balanced and that no DOS handle is left open.
class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Called for its effect: it throws away a code that an earlier test may have left pending.
    runtime::IoResult();
    runtime::OpenMode = 2;
    fake.dos().AddDirectory("C:\\SOUND");
  }
  void TearDown() override {
    runtime::OpenMode = 2;
    EXPECT_EQ(runtime::FileGuardDepth(), 0);
    EXPECT_EQ(fake.dos().OpenHandles(), 0);
  }
  // Leaves the file open at its start and does not collect the pending code, so a failed open
  // shows up in the test's own check.
  void Open(DataFile& file, std::string_view bytes, std::uint16_t record_size = 1) {
    fake.dos().AddFile(kName, bytes);
    runtime::GuardedAssign(file, kName);
    runtime::GuardedReset(file, record_size);
  }
  fakes::FakeMachine fake;
};

TEST_F(FileLayerTest, NestedGuardWritesTheMaskOnlyAtTheOutermostPair) {
  // Entering sets bit 0x20 and leaving clears it: 0x81 becomes 0xA1 and then 0x81 again. The four
  // guarded calls in between run at depth two or more and write nothing.
  fake.pic().mask = 0x81;
  DataFile file;
  runtime::EnterFileGuard();
  Open(file, "abcdef");
  runtime::GuardedSeek(file, 2);
  runtime::GuardedClose(file);
  EXPECT_EQ(runtime::FileGuardDepth(), 1);
  runtime::LeaveFileGuard();
  EXPECT_EQ(fake.pic().writes, (std::vector<std::uint8_t>{0xA1, 0x81}));
  // Comes after the check of the writes, because at depth 0 this call is an outermost pair itself
  // and would add two more.
  EXPECT_EQ(runtime::GuardedIoResult(), 0);
}

TEST_F(FileLayerTest, OutermostLeaveUnmasksEvenAnAlreadyMaskedLine) {
  // The bit is already set, so entering writes 0x20 unchanged. Leaving clears the bit instead of
  // restoring the mask found on entry, which gives 0x00.
  fake.pic().mask = 0x20;
  runtime::GuardedIoResult();
  EXPECT_EQ(fake.pic().writes, (std::vector<std::uint8_t>{0x20, 0x00}));
  EXPECT_EQ(fake.pic().mask, 0x00);
}

TEST_F(FileLayerTest, WithoutAnInterruptControllerTheGuardOnlyCounts) {
  // With no controller there is no mask to write, but the depth must still go up and down, and
  // guarded calls must still work inside it.
  fake.machine().pic.reset();
  runtime::EnterFileGuard();
  runtime::EnterFileGuard();
  EXPECT_EQ(runtime::FileGuardDepth(), 2);
  runtime::GuardedIoResult();
  runtime::LeaveFileGuard();
  runtime::LeaveFileGuard();
  EXPECT_EQ(runtime::FileGuardDepth(), 0);
}

TEST_F(FileLayerTest, MissingFileReadAndCloseLeave103ThenNothing) {
  DataFile file;
  runtime::GuardedAssign(file, "C:\\NOWHERE.WAV");
  runtime::GuardedReset(file, 1);
  std::array<char, 4> buffer{'w', 'x', 'y', 'z'};
  // The failed open has left its own code; this read on a closed file replaces it with 103, and
  // the close below leaves 103 again. There is one slot and no queue, which is why the second
  // collection gives 0.
  runtime::GuardedBlockRead(file, buffer.data(), 4);
  runtime::GuardedClose(file);
  EXPECT_EQ(runtime::GuardedIoResult(), runtime::kIoNotOpen);
  EXPECT_EQ(runtime::GuardedIoResult(), 0);
  EXPECT_EQ(buffer, (std::array<char, 4>{'w', 'x', 'y', 'z'}));
}

TEST_F(FileLayerTest, OpenFailureLeavesTheDosCode) {
  DataFile file;
  runtime::GuardedAssign(file, "C:\\NOWHERE\\X.WAV");
  runtime::GuardedReset(file, 1);
  EXPECT_FALSE(file.open);
  EXPECT_EQ(runtime::GuardedIoResult(), host::kErrorPathNotFound);
}

TEST_F(FileLayerTest, EveryOperationOnAnUnopenedHandleLeaves103) {
  // Each operation gets a fresh file that has a name but was never opened. Those that return a
  // value must still return something harmless: 0 for size and position, false for the end of the
  // file.
  const std::vector<std::pair<const char*, std::function<void(DataFile&)>>> operations = {
      {"seek", [](DataFile& f) { runtime::GuardedSeek(f, 0); }},
      {"size", [](DataFile& f) { EXPECT_EQ(runtime::GuardedFileSize(f), 0); }},
      {"pos", [](DataFile& f) { EXPECT_EQ(runtime::GuardedFilePos(f), 0); }},
      {"eof", [](DataFile& f) { EXPECT_FALSE(runtime::GuardedEof(f)); }},
      {"read",
       [](DataFile& f) {
         char c = 0;
         runtime::GuardedBlockRead(f, &c, 1);
       }},
      {"write",
       [](DataFile& f) {
         char c = 0;
         runtime::GuardedBlockWrite(f, &c, 1);
       }},
      {"truncate", [](DataFile& f) { runtime::GuardedTruncate(f); }},
      {"close", [](DataFile& f) { runtime::GuardedClose(f); }},
  };
  for (const auto& [what, operation] : operations) {
    SCOPED_TRACE(what);
    DataFile file;
    runtime::GuardedAssign(file, kName);
    operation(file);
    EXPECT_EQ(runtime::GuardedIoResult(), runtime::kIoNotOpen);
  }
}

TEST_F(FileLayerTest, ShortReadLeaves100AndKeepsTheRestOfTheBuffer) {
  DataFile file;
  Open(file, "abcdef");
  // From position 4 of 6 only two of the four bytes asked for exist. They are stored, y and z stay
  // in the buffer, and the position stops at 6.
  runtime::GuardedSeek(file, 4);
  std::array<char, 4> buffer{'w', 'x', 'y', 'z'};
  runtime::GuardedBlockRead(file, buffer.data(), 4);
  EXPECT_EQ(buffer, (std::array<char, 4>{'e', 'f', 'y', 'z'}));
  EXPECT_EQ(runtime::GuardedFilePos(file), 6);
  EXPECT_TRUE(runtime::GuardedEof(file));
  runtime::GuardedClose(file);
  // The 100 of the short read survives the position query, the end test and the close, since calls
  // that succeed do not clear a pending code.
  EXPECT_EQ(runtime::GuardedIoResult(), runtime::kIoShortRead);
}

TEST_F(FileLayerTest, CountedTransfersReportWholeRecordsAndNoError) {
  DataFile file;
  // Seven bytes in records of 2 make three whole records; the odd g is not counted. The read below
  // asks for four records and reports 3 for the same reason.
  Open(file, "abcdefg", 2);
  EXPECT_EQ(runtime::FileSize(file), 3);
  std::array<char, 8> buffer{};
  // Starts at a value that no transfer here can give, so a count that is never stored shows.
  std::uint16_t done = 99;
  runtime::BlockRead(file, buffer.data(), 4, &done);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(runtime::IoResult(), 0);
  // Two records need 4 bytes. Three free bytes hold one whole record, so the count is 1 and the
  // half record is left out of it.
  fake.dos().disk_free = 3;
  runtime::BlockWrite(file, "0123", 2, &done);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(runtime::IoResult(), 0);
  // Without a place for the count, the caller could not see the shortage, so here it becomes a
  // pending code.
  runtime::BlockWrite(file, "0123", 2);
  EXPECT_EQ(runtime::IoResult(), runtime::kIoShortWrite);
  runtime::Close(file);
}

TEST_F(FileLayerTest, LaterFailureReplacesEarlierAndNothingIsSkipped) {
  DataFile file;
  Open(file, "abcd");
  char c = 0;
  runtime::GuardedSeek(file, 4);
  runtime::GuardedBlockRead(file, &c, 1);  // 100
  // Fails the next seek only. The seek after that one succeeds, and the read then gives b, the
  // byte at position 1.
  fake.dos().FailCall(FakeDos::Call::kSeek, 1, host::kErrorAccessDenied);
  runtime::GuardedSeek(file, 1);  // 5 replaces 100
  runtime::GuardedSeek(file, 1);  // still performed although a code is pending
  runtime::GuardedBlockRead(file, &c, 1);
  EXPECT_EQ(c, 'b');
  runtime::GuardedClose(file);
  // The 5 is still there after a seek, a read and a close that all succeeded.
  EXPECT_EQ(runtime::GuardedIoResult(), host::kErrorAccessDenied);
}

TEST_F(FileLayerTest, OpenModeSelectsTheAccessOfExistingFiles) {
  DataFile file;
  // Mode 0 opens for reading only: the open succeeds and the write is what DOS refuses. The mode
  // is the number at the end of the logged open call.
  runtime::OpenMode = 0;
  Open(file, "abcd");
  runtime::GuardedBlockWrite(file, "x", 1);
  runtime::GuardedClose(file);
  EXPECT_EQ(fake.dos().log.front(), std::string("Open ") + kName + " 0");
  EXPECT_EQ(runtime::GuardedIoResult(), host::kErrorAccessDenied);

  fake.dos().SetReadOnly(kName);
  runtime::OpenMode = 2;
  // The name assigned in Open still holds after the close. This time the open itself is refused,
  // as mode 2 asks for write access to a read-only file.
  runtime::GuardedReset(file, 1);
  EXPECT_EQ(runtime::GuardedIoResult(), host::kErrorAccessDenied);
}

// A deep name goes to the DOS whole; one cut to fit the string is refused there, so no
// file of the cut name appears.
TEST_F(FileLayerTest, TheDosTakesTheWholeNameAndRefusesACutOne) {
  // 84 characters in all. The tail differs from the run of A, so a name shortened at its end would
  // show both in the log and in the lookup.
  const std::string deep = std::string("C:\\") + std::string(76, 'A') + "BCDEF";
  DataFile file;
  runtime::GuardedAssign(file, deep);
  runtime::GuardedRewrite(file, 1);
  runtime::GuardedClose(file);
  EXPECT_EQ(runtime::GuardedIoResult(), 0);
  EXPECT_EQ(fake.dos().log.front(), "Create " + deep);
  EXPECT_TRUE(fake.dos().Exists(deep));

  // 267 characters. The file's name holds 255, so DOS is given the first 255 and answers that the
  // path was not found.
  const std::string too_long = std::string("C:\\") + std::string(260, 'B') + ".WAV";
  runtime::GuardedAssign(file, too_long);
  runtime::GuardedRewrite(file, 1);
  EXPECT_EQ(runtime::GuardedIoResult(), host::kErrorPathNotFound);
  EXPECT_EQ(fake.dos().log.back(), "Create " + too_long.substr(0, 255));
  host::SearchRec search;
  // Attribute 0 leaves directories out of the search, so C:\SOUND is not among the matches counted
  // below.
  ASSERT_EQ(fake.dos().FindFirst("C:\\*.*", 0, search), 0);
  EXPECT_EQ(search.pending.size(), 1u) << "only the deep file";
}

TEST_F(FileLayerTest, RewriteEmptiesAndTruncateCutsAtThePosition) {
  DataFile file;
  Open(file, "abcdef");
  runtime::GuardedSeek(file, 3);
  // Cuts at the current position, 3, so def goes and abc stays.
  runtime::GuardedTruncate(file);
  runtime::GuardedClose(file);
  EXPECT_EQ(fake.dos().FileBytes(kName), "abc");
  // The name outlives the close, so no new assign is needed. Rewrite has to empty the file first:
  // xy written over abc would otherwise leave xyc.
  runtime::GuardedRewrite(file, 1);
  runtime::GuardedBlockWrite(file, "xy", 2);
  runtime::GuardedClose(file);
  EXPECT_EQ(fake.dos().FileBytes(kName), "xy");
  EXPECT_EQ(runtime::GuardedIoResult(), 0);
}

TEST_F(FileLayerTest, TruncDropsTheFraction) {
  // Rounding goes towards zero on both sides, so -2.7 gives -2 and not -3. 3e9 is beyond the
  // 32-bit range and ends at its largest value, 2147483647.
  const std::vector<std::pair<float, std::int32_t>> cases = {
      {-2.7f, -2}, {2.7f, 2}, {0.9f, 0}, {-0.9f, 0}, {16777216.0f, 16777216}, {3e9f, 2147483647}};
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(runtime::GuardedTrunc(value), expected);
  }
}

// ---- Text files -------------------------------------------------------------------

class TextFileTest : public FileLayerTest {
 protected:
  // Reads a whole file line by line, the way a caller would, and checks that no code is left, so
  // the tests using it need to compare only the lines.
  std::vector<std::string> ReadAll(std::string_view bytes) {
    fake.dos().AddFile(kName, bytes);
    TextFile file;
    runtime::GuardedAssignText(file, kName);
    runtime::GuardedResetText(file);
    std::vector<std::string> lines;
    // The end test is also true while a code is pending, so a read that fails ends the loop
    // instead of repeating it for ever; the check after the close then reports the code.
    while (!runtime::GuardedEofText(file)) {
      base::String255 line;
      runtime::GuardedReadLine(file, line);
      lines.push_back(line.str());
    }
    runtime::GuardedCloseText(file);
    EXPECT_EQ(runtime::GuardedIoResult(), 0);
    return lines;
  }
};

TEST_F(TextFileTest, LinesEndAtCrLfCrOrLfAndCtrlZEndsTheFile) {
  // CR LF counts as one line end and not two, so two of them before x give two empty lines. A line
  // end at the very end starts no further line, and an empty file has none. The literals are split
  // after \x1A because a hex escape also takes in the hex digits that follow it, here the c or the
  // a.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
      {"last line unterminated", "one\r\ntwo", {"one", "two"}},
      {"bare cr and lf", "a\rb\nc", {"a", "b", "c"}},
      {"empty lines", "\r\n\r\nx", {"", "", "x"}},
      {"ctrl-z",
       std::string("a\r\nb\x1A"
                   "c\r\n"),
       {"a", "b"}},
      {"ctrl-z first",
       std::string("\x1A"
                   "abc"),
       {}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadAll(c.bytes), c.lines);
  }
}

TEST_F(TextFileTest, LongLinesKeep255CharactersAndSkipTheRest) {
  const std::string longer = std::string(255, 'x') + "yyyy";
  // The four y are dropped up to the line end, so the second line is next and not yyyy. The 700 z
  // have no line end and still give one line of 255, not three.
  const auto lines = ReadAll(longer + "\r\nnext\r\n" + std::string(700, 'z'));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "next");
  EXPECT_EQ(lines[2], std::string(255, 'z'));
}

TEST_F(TextFileTest, WrittenLinesEndInCrLfAndSurviveTheBuffer) {
  TextFile file;
  runtime::GuardedAssignText(file, kName);
  runtime::GuardedRewriteText(file);
  std::string expected;
  // The hundred lines come to 890 bytes: 500 for the words, 190 digits and 200 for the line ends.
  // The file is compared as a whole, so text lost or repeated between two lines shows.
  for (int i = 0; i < 100; ++i) {
    const std::string line = "line " + std::to_string(i);
    runtime::GuardedWriteLine(file, line);
    expected += line + "\r\n";
  }
  runtime::GuardedCloseText(file);
  EXPECT_EQ(runtime::GuardedIoResult(), 0);
  EXPECT_EQ(fake.dos().FileBytes(kName), expected);
}

TEST_F(TextFileTest, AppendWritesAfterTheEndAndOverAClosingCtrlZ) {
  // The 0x1A ends the text for a reader, so a line written behind it would never be read.
  // Appending has to start on that byte and not after it.
  fake.dos().AddFile(kName, "first\r\n\x1A");
  TextFile file;
  runtime::AssignText(file, kName);
  runtime::AppendText(file);
  runtime::WriteLine(file, "second");
  runtime::CloseText(file);
  EXPECT_EQ(runtime::IoResult(), 0);
  EXPECT_EQ(fake.dos().FileBytes(kName), "first\r\nsecond\r\n");
}

TEST_F(TextFileTest, WrongModeAndPendingCodes) {
  fake.dos().AddFile(kName, "abc\r\n");
  TextFile file;
  runtime::GuardedAssignText(file, kName);
  // Set beforehand to show that a refused read leaves the caller's line alone.
  base::String255 line = "kept";

  runtime::GuardedReadLine(file, line);
  EXPECT_EQ(runtime::GuardedIoResult(), runtime::kIoNotOpenForInput);
  runtime::GuardedWriteLine(file, "x");
  EXPECT_EQ(runtime::GuardedIoResult(), runtime::kIoNotOpenForOutput);
  runtime::GuardedCloseText(file);
  EXPECT_EQ(runtime::GuardedIoResult(), runtime::kIoNotOpen);
  // The end test answers true on a closed file, so a read loop ends at once, and it leaves a code
  // as well.
  EXPECT_TRUE(runtime::GuardedEofText(file));
  EXPECT_EQ(runtime::GuardedIoResult(), runtime::kIoNotOpenForInput);

  runtime::GuardedResetText(file);
  runtime::GuardedWriteLine(file, "x");  // 105 pending: reading now does nothing
  EXPECT_TRUE(runtime::GuardedEofText(file));
  runtime::GuardedReadLine(file, line);
  EXPECT_EQ(line, "kept");
  EXPECT_EQ(runtime::GuardedIoResult(), runtime::kIoNotOpenForOutput);
  // Collecting the code makes the file usable again. Nothing was consumed meanwhile: the text abc
  // is still ahead, though the end test said true while 105 was pending.
  EXPECT_FALSE(runtime::GuardedEofText(file));
  runtime::GuardedReadLine(file, line);
  EXPECT_EQ(line, "abc");
  runtime::GuardedCloseText(file);
  EXPECT_EQ(runtime::GuardedIoResult(), 0);
}

TEST_F(TextFileTest, FailedOpenLeavesTheFileClosed) {
  TextFile file;
  runtime::GuardedAssignText(file, "C:\\MISSING.TXT");
  runtime::GuardedResetText(file);
  EXPECT_EQ(runtime::GuardedIoResult(), host::kErrorFileNotFound);
  EXPECT_EQ(file.mode, TextFile::Mode::kClosed);
  // The code of the open was collected above, so the close now has none to keep and leaves its
  // own.
  runtime::GuardedCloseText(file);
  EXPECT_EQ(runtime::GuardedIoResult(), runtime::kIoNotOpen);
}

// Closing a text file that never opened keeps the open's own code: that is the one the
// operator is shown.
TEST_F(TextFileTest, CloseOfAFileThatNeverOpenedKeepsThePendingCode) {
  fake.dos().AddFile(kName, "old\r\n");
  fake.dos().SetReadOnly(kName);
  const struct {
    const char* name;
    const char* path;
    std::uint16_t code;
  } rows[] = {{"read-only", kName, host::kErrorAccessDenied},
              {"no directory", "C:\\NOWHERE\\X.TXT", host::kErrorPathNotFound}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TextFile file;
    runtime::GuardedAssignText(file, row.path);
    // The open fails here and leaves the code that must last. The write below is skipped because
    // that code is pending, and the close does not replace it, unlike the close of a record file,
    // which leaves 103.
    runtime::GuardedRewriteText(file);
    runtime::GuardedWriteLine(file, "x");
    runtime::GuardedCloseText(file);
    EXPECT_EQ(runtime::GuardedIoResult(), row.code);
  }
}

// DOS's critical errors come back as the run-time's codes, which the messages know.
TEST_F(FileLayerTest, CriticalErrorsBecomeTheRunTimeCodes) {
  const struct {
    std::uint16_t dos;
    std::uint16_t pending;
  } rows[] = {{19, 150}, {21, 152}, {29, 160}, {31, 162}, {5, 5}, {18, 18}, {32, 32}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.dos);
    fake.dos().FailCall(fakes::FakeDos::Call::kCreate, 1, row.dos);
    runtime::DataFile file;
    runtime::GuardedAssign(file, "C:\\NEW.DAT");
    runtime::GuardedRewrite(file, 1);
    EXPECT_EQ(runtime::GuardedIoResult(), row.pending);
  }
}

}  // namespace
