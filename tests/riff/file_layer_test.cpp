/*
 * Exercises the file layer against a fake DOS: guarded and plain calls on data files, then on text
 * files. Failures are not returned but left as a pending code that the next IoResult or
 * GuardedIoResult hands over and clears, so the tests run several operations and then ask for the
 * code. Data files keep working while a code is pending, whereas text files refuse to read until
 * it is fetched. The guarded calls also mask an interrupt line around their work, with a depth
 * counter that lets them nest. The fixture resets the shared open mode and checks after each test
 * that guard depth and open handles are back to zero.
 */
#include "riff/file_layer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "fakes/fake_machine.h"

namespace {

using fakes::FakeDos;
using riff::DataFile;
using riff::TextFile;

constexpr const char* kName = "C:\\SOUND\\TAKE.WAV";

class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fetching the result drops a code that an earlier test may have left pending, which would
    // otherwise show up in this one.
    riff::IoResult();
    riff::OpenMode = 2;
    fake.dos().AddDirectory("C:\\SOUND");
  }
  void TearDown() override {
    riff::OpenMode = 2;
    // A guard entered but not left, or a file not closed, fails the test here even if its own
    // checks passed.
    EXPECT_EQ(riff::FileGuardDepth(), 0);
    EXPECT_EQ(fake.dos().OpenHandles(), 0);
  }
  // Creates the file before opening it and leaves the open's result pending, so a caller can still
  // fetch it. The open uses whatever OpenMode holds at the time of the call.
  void Open(DataFile& file, std::string_view bytes, std::uint16_t record_size = 1) {
    fake.dos().AddFile(kName, bytes);
    riff::GuardedAssign(file, kName);
    riff::GuardedReset(file, record_size);
  }
  fakes::FakeMachine fake;
};

TEST_F(FileLayerTest, NestedGuardWritesTheMaskOnlyAtTheOutermostPair) {
  // The guard sets bit 5 of the mask: 0x81 becomes 0xA1 on entry and 0x81 again on leaving. The
  // guarded calls in between run at depth 2 and touch only the counter.
  fake.pic().mask = 0x81;
  DataFile file;
  riff::EnterFileGuard();
  Open(file, "abcdef");
  riff::GuardedSeek(file, 2);
  riff::GuardedClose(file);
  EXPECT_EQ(riff::FileGuardDepth(), 1);
  riff::LeaveFileGuard();
  // The writes are compared before GuardedIoResult is called, because at depth 0 that call is an
  // outermost pair itself and would add two more.
  EXPECT_EQ(fake.pic().writes, (std::vector<std::uint8_t>{0xA1, 0x81}));
  EXPECT_EQ(riff::GuardedIoResult(), 0);
}

TEST_F(FileLayerTest, OutermostLeaveUnmasksEvenAnAlreadyMaskedLine) {
  // The earlier mask is not saved. Entry writes 0x20 | 0x20 = 0x20, and leaving clears the bit
  // regardless, giving 0x00.
  fake.pic().mask = 0x20;
  riff::GuardedIoResult();
  EXPECT_EQ(fake.pic().writes, (std::vector<std::uint8_t>{0x20, 0x00}));
  EXPECT_EQ(fake.pic().mask, 0x00);
}

TEST_F(FileLayerTest, WithoutAnInterruptControllerTheGuardOnlyCounts) {
  // With the controller gone there is no mask to write, yet the depth must still rise to 2 and
  // fall back to 0.
  fake.machine().pic.reset();
  riff::EnterFileGuard();
  riff::EnterFileGuard();
  EXPECT_EQ(riff::FileGuardDepth(), 2);
  riff::GuardedIoResult();
  riff::LeaveFileGuard();
  riff::LeaveFileGuard();
  EXPECT_EQ(riff::FileGuardDepth(), 0);
}

TEST_F(FileLayerTest, MissingFileReadAndCloseLeave103ThenNothing) {
  DataFile file;
  riff::GuardedAssign(file, "C:\\NOWHERE.WAV");
  // The failed open leaves its own code first; the read and the close then each replace it with
  // 103, so the original reason is lost unless it is fetched straight after the open.
  riff::GuardedReset(file, 1);
  std::array<char, 4> buffer{'w', 'x', 'y', 'z'};
  riff::GuardedBlockRead(file, buffer.data(), 4);
  riff::GuardedClose(file);
  EXPECT_EQ(riff::GuardedIoResult(), riff::kIoNotOpen);
  EXPECT_EQ(riff::GuardedIoResult(), 0);
  EXPECT_EQ(buffer, (std::array<char, 4>{'w', 'x', 'y', 'z'}));
}

TEST_F(FileLayerTest, OpenFailureLeavesTheDosCode) {
  DataFile file;
  // The directory itself is missing here, so the code says path not found rather than file not
  // found.
  riff::GuardedAssign(file, "C:\\NOWHERE\\X.WAV");
  riff::GuardedReset(file, 1);
  EXPECT_FALSE(file.open);
  EXPECT_EQ(riff::GuardedIoResult(), host::kErrorPathNotFound);
}

TEST_F(FileLayerTest, EveryOperationOnAnUnopenedHandleLeaves103) {
  // Calls that return a value still need an answer on an unopened file: size and position give 0,
  // and end of file gives false, unlike the text version, which gives true.
  const std::vector<std::pair<const char*, std::function<void(DataFile&)>>> operations = {
      {"seek", [](DataFile& f) { riff::GuardedSeek(f, 0); }},
      {"size", [](DataFile& f) { EXPECT_EQ(riff::GuardedFileSize(f), 0); }},
      {"pos", [](DataFile& f) { EXPECT_EQ(riff::GuardedFilePos(f), 0); }},
      {"eof", [](DataFile& f) { EXPECT_FALSE(riff::GuardedEof(f)); }},
      {"read",
       [](DataFile& f) {
         char c = 0;
         riff::GuardedBlockRead(f, &c, 1);
       }},
      {"write",
       [](DataFile& f) {
         char c = 0;
         riff::GuardedBlockWrite(f, &c, 1);
       }},
      {"truncate", [](DataFile& f) { riff::GuardedTruncate(f); }},
      {"close", [](DataFile& f) { riff::GuardedClose(f); }},
  };
  for (const auto& [what, operation] : operations) {
    SCOPED_TRACE(what);
    // A fresh variable that is assigned but not opened, for each row. Fetching the code at the end
    // clears it, so the rows do not affect each other.
    DataFile file;
    riff::GuardedAssign(file, kName);
    operation(file);
    EXPECT_EQ(riff::GuardedIoResult(), riff::kIoNotOpen);
  }
}

TEST_F(FileLayerTest, ShortReadLeaves100AndKeepsTheRestOfTheBuffer) {
  DataFile file;
  Open(file, "abcdef");
  // From position 4 of 6 bytes only e and f remain, so a read of 4 fills two places and leaves y
  // and z as they were.
  riff::GuardedSeek(file, 4);
  std::array<char, 4> buffer{'w', 'x', 'y', 'z'};
  riff::GuardedBlockRead(file, buffer.data(), 4);
  EXPECT_EQ(buffer, (std::array<char, 4>{'e', 'f', 'y', 'z'}));
  EXPECT_EQ(riff::GuardedFilePos(file), 6);
  EXPECT_TRUE(riff::GuardedEof(file));
  riff::GuardedClose(file);
  // Position, end of file and close all worked above although the short read's code was already
  // pending.
  EXPECT_EQ(riff::GuardedIoResult(), riff::kIoShortRead);
}

TEST_F(FileLayerTest, CountedTransfersReportWholeRecordsAndNoError) {
  DataFile file;
  // Seven bytes in records of 2 make 3 whole records; the odd last byte is not counted.
  Open(file, "abcdefg", 2);
  EXPECT_EQ(riff::FileSize(file), 3);
  std::array<char, 8> buffer{};
  // Starts at a value no transfer here can give, so a count that was not stored would be noticed.
  std::uint16_t done = 99;
  // Passing a counter turns a short transfer into a plain result: 4 records asked for, 3 reported,
  // no code left.
  riff::BlockRead(file, buffer.data(), 4, &done);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(riff::IoResult(), 0);
  // Of the 4 bytes to write only 3 fit, which is one whole record. The same shortage without a
  // counter, in the last write, leaves the short-write code.
  fake.dos().disk_free = 3;
  riff::BlockWrite(file, "0123", 2, &done);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(riff::IoResult(), 0);
  riff::BlockWrite(file, "0123", 2);
  EXPECT_EQ(riff::IoResult(), riff::kIoShortWrite);
  riff::Close(file);
}

TEST_F(FileLayerTest, LaterFailureReplacesEarlierAndNothingIsSkipped) {
  DataFile file;
  Open(file, "abcd");
  char c = 0;
  riff::GuardedSeek(file, 4);
  riff::GuardedBlockRead(file, &c, 1);  // 100
  // Makes one seek fail with access denied; the seek after it succeeds again.
  fake.dos().FailCall(FakeDos::Call::kSeek, 1, host::kErrorAccessDenied);
  riff::GuardedSeek(file, 1);  // 5 replaces 100
  riff::GuardedSeek(file, 1);  // still performed although a code is pending
  riff::GuardedBlockRead(file, &c, 1);
  // Reading b, the byte at position 1, proves that both the second seek and the read ran. Their
  // success does not clear the pending code, so access denied is still there at the end.
  EXPECT_EQ(c, 'b');
  riff::GuardedClose(file);
  EXPECT_EQ(riff::GuardedIoResult(), host::kErrorAccessDenied);
}

TEST_F(FileLayerTest, OpenModeSelectsTheAccessOfExistingFiles) {
  DataFile file;
  // Must be set before Open, since the mode is taken at the moment of opening. With 0 the open
  // itself succeeds and only the write is refused.
  riff::OpenMode = 0;
  Open(file, "abcd");
  riff::GuardedBlockWrite(file, "x", 1);
  riff::GuardedClose(file);
  EXPECT_EQ(fake.dos().log.front(), std::string("Open ") + kName + " 0");
  EXPECT_EQ(riff::GuardedIoResult(), host::kErrorAccessDenied);

  // Now the other way round: the mode asks for writing but the file forbids it, so the open
  // already fails.
  fake.dos().SetReadOnly(kName);
  riff::OpenMode = 2;
  riff::GuardedReset(file, 1);
  EXPECT_EQ(riff::GuardedIoResult(), host::kErrorAccessDenied);
}

// A deep name goes to the DOS whole; one cut to fit the string is refused there, so no
// file of the cut name appears.
TEST_F(FileLayerTest, TheDosTakesTheWholeNameAndRefusesACutOne) {
  // 3 + 76 + 5 = 84 characters, ending in distinct letters so that a cut would show in the log.
  const std::string deep = std::string("C:\\") + std::string(76, 'A') + "BCDEF";
  DataFile file;
  riff::GuardedAssign(file, deep);
  riff::GuardedRewrite(file, 1);
  riff::GuardedClose(file);
  EXPECT_EQ(riff::GuardedIoResult(), 0);
  EXPECT_EQ(fake.dos().log.front(), "Create " + deep);
  EXPECT_TRUE(fake.dos().Exists(deep));

  // 3 + 260 + 4 = 267 characters, of which the name string keeps 255; the extension is lost with
  // the rest.
  const std::string too_long = std::string("C:\\") + std::string(260, 'B') + ".WAV";
  riff::GuardedAssign(file, too_long);
  riff::GuardedRewrite(file, 1);
  EXPECT_EQ(riff::GuardedIoResult(), host::kErrorPathNotFound);
  EXPECT_EQ(fake.dos().log.back(), "Create " + too_long.substr(0, 255));
  host::SearchRec search;
  // Attribute 0 asks for ordinary files only, so the SOUND directory made in SetUp is not among
  // the results.
  ASSERT_EQ(fake.dos().FindFirst("C:\\*.*", 0, search), 0);
  EXPECT_EQ(search.pending.size(), 1u) << "only the deep file";
}

TEST_F(FileLayerTest, RewriteEmptiesAndTruncateCutsAtThePosition) {
  DataFile file;
  Open(file, "abcdef");
  riff::GuardedSeek(file, 3);
  riff::GuardedTruncate(file);
  riff::GuardedClose(file);
  EXPECT_EQ(fake.dos().FileBytes(kName), "abc");
  // The variable keeps its name after a close, so it can be opened again without a new assign.
  riff::GuardedRewrite(file, 1);
  riff::GuardedBlockWrite(file, "xy", 2);
  riff::GuardedClose(file);
  EXPECT_EQ(fake.dos().FileBytes(kName), "xy");
  EXPECT_EQ(riff::GuardedIoResult(), 0);
}

TEST_F(FileLayerTest, TruncDropsTheFraction) {
  // Fractions are dropped toward zero, so -2.7 gives -2 and not -3. A value too large for 32 bits,
  // such as 3e9, stops at 2147483647.
  const std::vector<std::pair<float, std::int32_t>> cases = {
      {-2.7f, -2}, {2.7f, 2}, {0.9f, 0}, {-0.9f, 0}, {16777216.0f, 16777216}, {3e9f, 2147483647}};
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(riff::GuardedTrunc(value), expected);
  }
}

// ---- Text files -------------------------------------------------------------------

class TextFileTest : public FileLayerTest {
 protected:
  // Loops as a caller would, asking for the end before each read, so an empty file gives no lines
  // at all. An error also ends the loop, because end of file answers true while a code is pending,
  // and the check after the close then reports it.
  std::vector<std::string> ReadAll(std::string_view bytes) {
    fake.dos().AddFile(kName, bytes);
    TextFile file;
    riff::GuardedAssignText(file, kName);
    riff::GuardedResetText(file);
    std::vector<std::string> lines;
    while (!riff::GuardedEofText(file)) {
      base::String255 line;
      riff::GuardedReadLine(file, line);
      lines.push_back(line.str());
    }
    riff::GuardedCloseText(file);
    EXPECT_EQ(riff::GuardedIoResult(), 0);
    return lines;
  }
};

TEST_F(TextFileTest, LinesEndAtCrLfCrOrLfAndCtrlZEndsTheFile) {
  // The Ctrl-Z literals are split because a hex escape would otherwise swallow the following
  // letter as another digit. Bytes behind Ctrl-Z are ignored: a, line end, b, Ctrl-Z, c gives the
  // lines a and b.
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
  // The surplus is read past up to the line end instead of coming back as further lines, so 700
  // characters make one line of 255, not three.
  const std::string longer = std::string(255, 'x') + "yyyy";
  const auto lines = ReadAll(longer + "\r\nnext\r\n" + std::string(700, 'z'));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "next");
  EXPECT_EQ(lines[2], std::string(255, 'z'));
}

TEST_F(TextFileTest, WrittenLinesEndInCrLfAndSurviveTheBuffer) {
  TextFile file;
  riff::GuardedAssignText(file, kName);
  riff::GuardedRewriteText(file);
  std::string expected;
  // The lines add up to 890 bytes, 10 of 8 bytes and 90 of 9, which must all be in the file, in
  // order, after the close.
  for (int i = 0; i < 100; ++i) {
    const std::string line = "line " + std::to_string(i);
    riff::GuardedWriteLine(file, line);
    expected += line + "\r\n";
  }
  riff::GuardedCloseText(file);
  EXPECT_EQ(riff::GuardedIoResult(), 0);
  EXPECT_EQ(fake.dos().FileBytes(kName), expected);
}

TEST_F(TextFileTest, AppendWritesAfterTheEndAndOverAClosingCtrlZ) {
  fake.dos().AddFile(kName, "first\r\n\x1A");
  TextFile file;
  riff::AssignText(file, kName);
  // Appending starts on top of the closing Ctrl-Z. Left in place, it would hide the new line from
  // readers that stop there.
  riff::AppendText(file);
  riff::WriteLine(file, "second");
  riff::CloseText(file);
  EXPECT_EQ(riff::IoResult(), 0);
  EXPECT_EQ(fake.dos().FileBytes(kName), "first\r\nsecond\r\n");
}

TEST_F(TextFileTest, WrongModeAndPendingCodes) {
  fake.dos().AddFile(kName, "abc\r\n");
  TextFile file;
  riff::GuardedAssignText(file, kName);
  // Text that a refused read must leave alone.
  base::String255 line = "kept";

  // The file has a name but is not open, so reading, writing and closing each leave a different
  // code. Each is fetched at once, because a pending code would affect the next call.
  riff::GuardedReadLine(file, line);
  EXPECT_EQ(riff::GuardedIoResult(), riff::kIoNotOpenForInput);
  riff::GuardedWriteLine(file, "x");
  EXPECT_EQ(riff::GuardedIoResult(), riff::kIoNotOpenForOutput);
  riff::GuardedCloseText(file);
  EXPECT_EQ(riff::GuardedIoResult(), riff::kIoNotOpen);
  EXPECT_TRUE(riff::GuardedEofText(file));
  EXPECT_EQ(riff::GuardedIoResult(), riff::kIoNotOpenForInput);

  riff::GuardedResetText(file);
  riff::GuardedWriteLine(file, "x");  // 105 pending: reading now does nothing
  // The line abc is still unread, but the pending code makes end of file answer true. Once the
  // code is fetched, reading starts at abc as if nothing had happened.
  EXPECT_TRUE(riff::GuardedEofText(file));
  riff::GuardedReadLine(file, line);
  EXPECT_EQ(line, "kept");
  EXPECT_EQ(riff::GuardedIoResult(), riff::kIoNotOpenForOutput);
  EXPECT_FALSE(riff::GuardedEofText(file));
  riff::GuardedReadLine(file, line);
  EXPECT_EQ(line, "abc");
  riff::GuardedCloseText(file);
  EXPECT_EQ(riff::GuardedIoResult(), 0);
}

TEST_F(TextFileTest, FailedOpenLeavesTheFileClosed) {
  TextFile file;
  riff::GuardedAssignText(file, "C:\\MISSING.TXT");
  riff::GuardedResetText(file);
  EXPECT_EQ(riff::GuardedIoResult(), host::kErrorFileNotFound);
  // A failed open must not leave the variable in a reading state; closing it is then an error like
  // closing a file that was not opened.
  EXPECT_EQ(file.mode, TextFile::Mode::kClosed);
  riff::GuardedCloseText(file);
  EXPECT_EQ(riff::GuardedIoResult(), riff::kIoNotOpen);
}

}  // namespace
