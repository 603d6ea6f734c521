/*
 * Covers the helpers that take an extension from a name and test whether a file or directory can
 * be reached. The extension rows only look at text, while the other tests work on a small fake
 * disk. The file checks answer by really opening the file, so access rights and the global open
 * mode shape the result. Each check is also held to leaving no trace: no pending code, no open
 * handle, and the same open mode and current directory as before.
 */
#include "riff/file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_machine.h"
#include "runtime/file_layer.h"

namespace {

// Only a dot behind the last backslash or colon counts, and the result is upper-cased and cut to
// four characters with its dot, so X.TOOLONG gives .TOO.
TEST(FileExtension, TakesTheLastDotOfTheNamePart) {
  struct Row {
    const char* name;
    // A string rather than a pointer, because the deep row is put together at run time: 76 + 6 =
    // 82 characters.
    std::string file;
    const char* expected;
  };
  const Row rows[] = {
      {"upper-cased", "C:\\MP2\\abc.mp2", ".MP2"},
      {"no dot", "C:\\MP2\\ABC", ""},
      {"dot only in a directory", "C:\\DIR.X\\NAME", ""},
      {"after a drive colon", "C:NAME.Wav", ".WAV"},
      {"last dot wins", "ARCHIVE.TAR.GZ", ".GZ"},
      {"at most four characters", "X.TOOLONG", ".TOO"},
      {"dot at the end", "NAME.", "."},
      {"numbered file", "C:\\A\\SONG.01", ".01"},
      // The whole name counts, however deep its directory.
      {"past 79 characters", std::string(76, 'D') + "\\A.WAV", ".WAV"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(riff::FileExtension(row.file).view(), row.expected);
  }
}

class FileTests : public testing::Test {
 protected:
  void SetUp() override {
    // The mode is global and one test changes it, so it is set here and put back in TearDown.
    runtime::OpenMode = 2;
    fake.dos().AddFile("C:\\DATA\\RW.INI", "x");
    fake.dos().AddFile("C:\\DATA\\RO.INI", "x");
    fake.dos().SetReadOnly("C:\\DATA\\RO.INI");
    fake.dos().AddDirectory("C:\\DATA\\SUB.DIR");
  }
  void TearDown() override { runtime::OpenMode = 2; }
  fakes::FakeMachine fake;
};

// FileExists opens with the current mode, here 2 for read and write, so a read-only file counts as
// not existing. FileReadable asks for reading only and accepts it.
TEST_F(FileTests, ExistsNeedsWriteAccessReadableNeedsRead) {
  struct Row {
    const char* name;
    const char* file;
    bool exists;
    bool readable;
  };
  const Row rows[] = {
      {"read and write", "C:\\DATA\\RW.INI", true, true},
      {"read-only", "C:\\DATA\\RO.INI", false, true},
      {"other letter case", "c:/data/ro.ini", false, true},
      {"missing file", "C:\\DATA\\NONE.INI", false, false},
      {"missing path", "C:\\NONE\\RW.INI", false, false},
      {"directory", "C:\\DATA\\SUB.DIR", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(riff::FileExists(row.file), row.exists);
    EXPECT_EQ(riff::FileReadable(row.file), row.readable);
    // Checked after each row, since the failing opens must clean up as fully as the successful
    // ones.
    EXPECT_EQ(runtime::OpenMode, 2);
    EXPECT_EQ(runtime::IoResult(), 0);
    EXPECT_EQ(fake.dos().OpenHandles(), 0);
  }
}

TEST_F(FileTests, ExistsUsesTheCurrentOpenModeAndClearsPendingErrors) {
  // With read access as the current mode, the same read-only file now counts as existing.
  runtime::OpenMode = 0;
  EXPECT_TRUE(riff::FileExists("C:\\DATA\\RO.INI"));
  EXPECT_EQ(runtime::OpenMode, 0);

  runtime::DataFile missing;
  runtime::Assign(missing, "C:\\DATA\\NONE.INI");
  // The stale code must not be mistaken for the result of the check that follows.
  runtime::Reset(missing, 1);  // leaves 2 pending
  EXPECT_TRUE(riff::FileExists("C:\\DATA\\RW.INI"));
  EXPECT_EQ(runtime::IoResult(), 0);

  // The open succeeds and only the close fails with code 6. That is enough for false, and the code
  // is still cleared.
  fake.dos().FailCall(fakes::FakeDos::Call::kClose, 1, 6);
  EXPECT_FALSE(riff::FileExists("C:\\DATA\\RW.INI")) << "a failing close counts";
  EXPECT_EQ(runtime::IoResult(), 0);
}

TEST_F(FileTests, DirectoryExistsRestoresTheCurrentDirectory) {
  struct Row {
    const char* name;
    const char* directory;
    bool exists;
    const char* after;  // the caller's string afterwards
  };
  const Row rows[] = {
      {"root with backslash", "C:\\", true, "C:"},
      {"root", "C:", true, "C:"},
      {"absolute", "C:\\DATA\\SUB.DIR", true, "C:\\DATA\\SUB.DIR"},
      {"slashes and lower case", "c:/data", true, "c:/data"},
      {"relative", "SUB.DIR", true, "SUB.DIR"},
      {"missing", "C:\\NONE", false, "C:\\NONE"},
      {"a file", "C:\\DATA\\RW.INI", false, "C:\\DATA\\RW.INI"},
      {"unknown drive", "Q:\\DATA", false, "Q:\\DATA"},
      // Only a root loses its third character; a short relative name stays whole.
      {"three-letter relative name", "SUB", true, "SUB"},
      {"three-letter missing name", "MP2", false, "MP2"},
  };
  fake.dos().AddDirectory("C:\\DATA\\SUB");
  // The relative rows are looked up from here, so SUB and SUB.DIR are found below C:\DATA.
  ASSERT_EQ(fake.dos().ChangeDirectory("C:\\DATA"), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    base::String255 directory = row.directory;
    EXPECT_EQ(riff::DirectoryExists(directory), row.exists);
    EXPECT_EQ(directory.view(), row.after);
    // Must hold for missing directories and unknown drives too, not just after a successful
    // change.
    EXPECT_EQ(fake.dos().CurrentDirectory(), "C:\\DATA");
  }
}

}  // namespace
