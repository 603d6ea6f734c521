// The in-memory DOS that the other folders' tests stand on.
#include "fakes/fake_dos.h"

#include <gtest/gtest.h>

#include "fakes/fake_machine.h"

namespace {

using fakes::FakeDos;

// Reads from the handle's current position, 64 bytes at most, and cuts the string to the count the
// DOS reports. Enough for the short contents used here.
std::string ReadAll(FakeDos& dos, int handle) {
  std::string out(64, '\0');
  std::uint32_t done = 0;
  EXPECT_EQ(dos.Read(handle, out.data(), 64, done), 0);
  out.resize(done);
  return out;
}

TEST(FakeDos, NamesAreCaseInsensitiveWithEitherSeparatorAndKeepTheirCase) {
  FakeDos dos;
  dos.AddFile("C:\\Radio\\Mp2\\Song.mp2", "abc");
  int handle = -1;
  ASSERT_EQ(dos.Open("c:/RADIO/mp2/SONG.MP2", host::Access::kRead, handle), 0);
  // DOS keeps handles 0 to 4 for the standard devices, so the first file opened gets 5 and the
  // next one 6.
  EXPECT_EQ(handle, 5);
  EXPECT_EQ(ReadAll(dos, handle), "abc");
  EXPECT_EQ(dos.ChangeDirectory("c:/radio"), 0);
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\RADIO");
  int created = -1;
  // A relative name, resolved against the directory changed to above. The file becomes
  // C:\RADIO\MP2\NEW.WAV, as the lookup by full name confirms.
  ASSERT_EQ(dos.Create("mp2\\New.Wav", created), 0);
  EXPECT_EQ(created, 6);
  host::SearchRec search;
  ASSERT_EQ(dos.FindFirst("MP2\\*.WAV", host::attr::kArchive, search), 0);
  EXPECT_EQ(search.found.name, "NEW.WAV");
  EXPECT_TRUE(dos.FileBytes("C:\\RADIO\\MP2\\NEW.WAV").has_value());
  EXPECT_EQ(dos.ChangeDirectory(".."), 0);
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\");
}

TEST(FakeDos, ErrorCodes) {
  FakeDos dos;
  dos.AddFile("C:\\RO.TXT", "x");
  dos.SetReadOnly("C:\\RO.TXT");
  dos.AddDirectory("C:\\DIR");
  struct Row {
    const char* name;
    host::Access access;
    std::uint16_t code;
  };
  // A missing last name gives "file not found", while a missing or non-directory name before it,
  // or an absent drive, gives "path not found". Opening a directory, or a read-only file for
  // writing, is denied.
  const Row rows[] = {
      {"C:\\MISSING.TXT", host::Access::kRead, host::kErrorFileNotFound},
      {"C:\\NODIR\\X.TXT", host::Access::kRead, host::kErrorPathNotFound},
      {"D:\\X.TXT", host::Access::kRead, host::kErrorPathNotFound},
      {"C:\\RO.TXT", host::Access::kReadWrite, host::kErrorAccessDenied},
      {"C:\\RO.TXT", host::Access::kRead, 0},
      {"C:\\DIR", host::Access::kRead, host::kErrorAccessDenied},
      // Every name on the way is a directory that exists, also one a ".." leaves.
      {"C:\\NODIR\\..\\RO.TXT", host::Access::kRead, host::kErrorPathNotFound},
      {"C:\\RO.TXT\\X.TXT", host::Access::kRead, host::kErrorPathNotFound},
      {"C:\\DIR\\..\\RO.TXT", host::Access::kRead, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int handle = -1;
    EXPECT_EQ(dos.Open(row.name, row.access, handle), row.code);
  }
  int handle = -1;
  // Creating over an existing file would empty it, so the read-only mark must stop this too.
  EXPECT_EQ(dos.Create("C:\\RO.TXT", handle), host::kErrorAccessDenied);
  EXPECT_EQ(dos.ChangeDirectory("C:\\NODIR"), host::kErrorPathNotFound);
  EXPECT_EQ(dos.Delete("C:\\"), host::kErrorFileNotFound);  // a root is no file
  EXPECT_EQ(dos.Close(42), host::kErrorInvalidHandle);
}

TEST(FakeDos, SearchIsSortedAndFiltersSpecialEntries) {
  FakeDos dos;
  dos.AddFile("C:\\B.MP2", "");
  dos.AddFile("C:\\a.mp2", "12");
  dos.AddFile("C:\\H.MP2", "", host::attr::kHidden | host::attr::kArchive);
  dos.AddFile("C:\\C.WAV", "");
  dos.AddDirectory("C:\\D.MP2");
  // Joins the names found, each followed by a space, so that one string checks both the set and
  // the order. The search record carries the position from FindFirst to FindNext.
  auto names = [&](std::uint8_t attributes) {
    std::string out;
    host::SearchRec search;
    for (std::uint16_t code = dos.FindFirst("C:\\*.MP2", attributes, search); code == 0;
         code = dos.FindNext(search))
      out += search.found.name + " ";
    return out;
  };
  // Ordinary files are listed whatever the attributes; hidden files and directories need their own
  // bit. a.mp2 was added after B.MP2 but comes first, so the order is by name and not by
  // insertion.
  EXPECT_EQ(names(0), "A.MP2 B.MP2 ");
  EXPECT_EQ(names(host::attr::kHidden), "A.MP2 B.MP2 H.MP2 ");
  EXPECT_EQ(names(host::attr::kAnyFile), "A.MP2 B.MP2 D.MP2 H.MP2 ");
  host::SearchRec search;
  // A pattern without a match in an existing directory and a directory that does not exist give
  // different codes.
  EXPECT_EQ(dos.FindFirst("C:\\*.XYZ", host::attr::kAnyFile, search), host::kErrorNoMoreFiles);
  EXPECT_EQ(dos.FindFirst("C:\\NODIR\\*.*", 0, search), host::kErrorPathNotFound);
}

TEST(FakeDos, InjectedFailuresHitTheNthCallOnly) {
  FakeDos dos;
  int handle = -1;
  ASSERT_EQ(dos.Create("C:\\OUT.BIN", handle), 0);
  // The arguments are the kind of call, which one of them fails, and the code it returns: here the
  // second write returns 5.
  dos.FailCall(FakeDos::Call::kWrite, 2, 5);
  std::uint32_t done = 99;
  EXPECT_EQ(dos.Write(handle, "ab", 2, done), 0);
  EXPECT_EQ(dos.Write(handle, "cd", 2, done), 5);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(dos.Write(handle, "ef", 2, done), 0);
  // The failed write stored nothing and did not move the position, so "ef" follows directly after
  // "ab".
  EXPECT_EQ(dos.FileBytes("C:\\OUT.BIN"), "abef");
  dos.FailCall(FakeDos::Call::kOpen, 1, 4);
  int other = -1;
  EXPECT_EQ(dos.Open("C:\\OUT.BIN", host::Access::kRead, other), 4);
  EXPECT_EQ(dos.Open("C:\\OUT.BIN", host::Access::kRead, other), 0);
}

TEST(FakeDos, SeveralInjectedFailuresEachHitTheirOwnCall) {
  FakeDos dos;
  int handle = -1;
  ASSERT_EQ(dos.Create("C:\\OUT.BIN", handle), 0);
  dos.FailCall(FakeDos::Call::kSeek, 4, 5);
  dos.FailCall(FakeDos::Call::kSeek, 5, 6);
  dos.FailCall(FakeDos::Call::kSeek, 2, 7);
  dos.FailCall(FakeDos::Call::kSeek, 2, 8);  // the same call: the one named first gives its code
  std::vector<std::uint16_t> codes;
  for (int call = 1; call <= 7; ++call) codes.push_back(dos.Seek(handle, 0));
  // Calls 2, 4 and 5 fail with 7, 5 and 6, whatever order they were registered in. The 8 is not
  // carried over to call 3, which succeeds.
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{0, 7, 0, 5, 6, 0, 0}));
}

TEST(FakeDos, FullDiskMakesWritesShortAndTruncateGivesSpaceBack) {
  FakeDos dos;
  dos.disk_free = 3;
  int handle = -1;
  ASSERT_EQ(dos.Create("C:\\OUT.BIN", handle), 0);
  std::uint32_t done = 0;
  // A full disk is no error code: the call returns 0 and only the count shows that 3 of 5 bytes
  // went in. Callers have to compare the count.
  EXPECT_EQ(dos.Write(handle, "abcde", 5, done), 0);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(dos.Seek(handle, 1), 0);
  EXPECT_EQ(dos.Write(handle, "XY", 2, done), 0);  // overwriting needs no space
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(dos.FileBytes("C:\\OUT.BIN"), "aXY");
  EXPECT_EQ(dos.Seek(handle, 1), 0);
  EXPECT_EQ(dos.Truncate(handle), 0);
  // The first write used up all 3 bytes. Cutting the file from 3 bytes to 1 gives 2 back.
  EXPECT_EQ(*dos.disk_free, 2u);
  EXPECT_EQ(dos.FileBytes("C:\\OUT.BIN"), "a");
}

TEST(FakeDos, SeekPastTheEndThenWriteFillsWithZeros) {
  FakeDos dos;
  int handle = -1;
  ASSERT_EQ(dos.Create("C:\\OUT.BIN", handle), 0);
  std::uint32_t done = 0;
  ASSERT_EQ(dos.Seek(handle, 2), 0);
  ASSERT_EQ(dos.Write(handle, "z", 1, done), 0);
  // The length is passed explicitly, since a string built from the bare literal would end at its
  // first zero byte.
  EXPECT_EQ(dos.FileBytes("C:\\OUT.BIN"), std::string("\0\0z", 3));
}

TEST(FakeDos, MemoryIsRealAndBounded) {
  FakeDos dos;
  dos.mem_avail = dos.max_avail = 1000;
  void* block = dos.Allocate(600);
  ASSERT_NE(block, nullptr);
  // Touches the last byte to show that the block has real memory behind it over its full size.
  static_cast<char*>(block)[599] = 1;
  EXPECT_EQ(dos.MemAvail(), 400u);
  // One byte more than the 400 left. The refusal is a null pointer, not an exception.
  EXPECT_EQ(dos.Allocate(401), nullptr);
  // The size is handed back along with the pointer, and it must be the size allocated for the
  // totals to return to 1000.
  dos.Free(block, 600);
  EXPECT_EQ(dos.MaxAvail(), 1000u);
  EXPECT_TRUE(dos.allocations.empty());
}

TEST(FakeMachine, InstallsItsFakesForItsScope) {
  {
    // From here on the global host:: accessors reach the fakes, so what code under test does
    // through them can be read from this object. The inner braces end its life before the test
    // does.
    fakes::FakeMachine fake;
    fake.dos().params = {"X.INI"};
    EXPECT_EQ(host::dos().ParamCount(), 1);
    EXPECT_EQ(host::dos().ParamStr(1), "X.INI");
    host::pic().WriteMask(0x20);
    EXPECT_EQ(fake.pic().writes, std::vector<std::uint8_t>{0x20});
    host::clock().DelayMs(100);
    EXPECT_EQ(fake.clock().now, 100u);
    // EXPECT_THROW checks only the type. The inner handler looks at the exit code and throws again
    // so that the outer check still sees the exception.
    EXPECT_THROW(
        {
          try {
            host::dos().Exit(7);
          } catch (const host::ProcessExit& e) {
            EXPECT_EQ(e.code, 7);
            throw;
          }
        },
        host::ProcessExit);
  }
}

// As the Linux DOS: long names are seen and opened by their aliases, a pattern matches a
// name only when the name itself matches it, and a name too long for the DOS is refused.
TEST(FakeDos, AliasesPatternsAndTheLongestName) {
  FakeDos dos;
  // Each file holds its own full name, so reading it back tells which file an alias opened.
  for (const char* name :
       {"C:\\MP2\\recording one.mp2", "C:\\MP2\\b.mp2x", "C:\\MP2\\take1.mp2~", "C:\\MP2\\OK.MP2"})
    dos.AddFile(name, name);
  host::SearchRec search;
  std::string found;
  for (std::uint16_t code = dos.FindFirst("C:\\MP2\\*.MP2", 0, search); code == 0;
       code = dos.FindNext(search))
    found += search.found.name + " ";
  // The long name appears as its first six letters plus ~1. b.mp2x and take1.mp2~ stay out,
  // because their own extensions are not exactly MP2.
  EXPECT_EQ(found, "OK.MP2 RECORD~1.MP2 ");
  int handle = -1;
  ASSERT_EQ(dos.Open("C:\\MP2\\RECORD~1.MP2", host::Access::kRead, handle), 0);
  EXPECT_EQ(ReadAll(dos, handle), "C:\\MP2\\recording one.mp2");
  // The alias with another extension names a new file, so the long-named recording must keep its
  // contents.
  ASSERT_EQ(dos.Create("C:\\MP2\\RECORD~1.WAV", handle), 0);
  EXPECT_EQ(dos.FileBytes("C:\\MP2\\recording one.mp2"), "C:\\MP2\\recording one.mp2");

  // The drive and backslash take 3 characters, so the whole path is exactly kLongestDosName long.
  // One more L is refused, both on create and on open.
  const std::string longest = "C:\\" + std::string(host::kLongestDosName - 3, 'L');
  EXPECT_EQ(dos.Create(longest, handle), 0);
  EXPECT_EQ(dos.Create(longest + "L", handle), host::kErrorPathNotFound);
  EXPECT_EQ(dos.Open(longest + "L", host::Access::kRead, handle), host::kErrorPathNotFound);
}

}  // namespace
