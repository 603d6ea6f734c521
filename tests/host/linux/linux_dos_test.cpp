// The Linux Dos on a temporary directory tree standing in for drive C:.
#include "host/linux/linux_dos.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;
using host::Access;

class LinuxDosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zarysek-dos-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ + "/Radio/Mp2/Sub");
    Put("Radio/Mp2/Song.mp2", "song");
    Put("Radio/Mp2/long name song.mp2", "long song");
    Put("Radio/Mp2/long name other.mp2", "long other");
    Put("Radio/Mp2/.hidden", "h");
    Put("Radio/Mp2/notes.txt", "n");
    Put("ro.txt", "read only");
    chmod((root_ + "/ro.txt").c_str(), 0444);
  }
  void TearDown() override { fs::remove_all(root_); }

  void Put(const std::string& relative, const std::string& bytes) {
    std::ofstream(root_ + "/" + relative, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& relative) {
    std::ifstream in(root_ + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  host::LinuxDos Dos(const std::string& working = "/Radio") {
    return host::LinuxDos({{'C', root_}}, root_ + working, {"zarysek", "X.INI"});
  }
  std::string ReadFile(host::Dos& dos, const std::string& name) {
    int handle = -1;
    if (dos.Open(name, Access::kRead, handle) != 0) return "<no open>";
    std::string out(256, '\0');
    std::uint32_t done = 0;
    EXPECT_EQ(dos.Read(handle, out.data(), 256, done), 0);
    EXPECT_EQ(dos.Close(handle), 0);
    out.resize(done);
    return out;
  }

  std::string root_;
};

TEST_F(LinuxDosTest, CurrentDirectoryAtStartIsTheWorkingDirectorySeenThroughTheTable) {
  EXPECT_EQ(Dos().CurrentDirectory(), "C:\\RADIO");
  EXPECT_EQ(Dos("").CurrentDirectory(), "C:\\");
  EXPECT_EQ(Dos("/Radio/Mp2").CurrentDirectory(), "C:\\RADIO\\MP2");
  fs::create_directories(root_ + "/a:b\\c");
  EXPECT_EQ(Dos("/a:b\\c").CurrentDirectory(), "C:\\A_B_C~1");
  host::LinuxDos outside({{'C', root_ + "/Radio"}}, "/usr", {});
  EXPECT_EQ(outside.CurrentDirectory(), "C:\\");
}

TEST_F(LinuxDosTest, NamesResolveInAnyCaseWithEitherSeparator) {
  host::LinuxDos dos = Dos();
  for (const char* name : {"C:\\RADIO\\MP2\\SONG.MP2", "c:/radio/mp2/song.mp2", "MP2\\Song.MP2",
                           "\\Radio\\.\\Mp2\\..\\Mp2\\SONG.MP2", "/radio/mp2/song.mp2"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFile(dos, name), "song");
  }
  EXPECT_EQ(ReadFile(dos, "MP2\\LONG NAME SONG.MP2"), "long song");
}

TEST_F(LinuxDosTest, CreatedNamesKeepTheirCaseAndExistingNamesAreReused) {
  host::LinuxDos dos = Dos();
  int handle = -1;
  ASSERT_EQ(dos.Create("C:\\RADIO\\Mp2\\New.Wav", handle), 0);
  EXPECT_EQ(dos.Close(handle), 0);
  EXPECT_TRUE(fs::exists(root_ + "/Radio/Mp2/New.Wav"));
  ASSERT_EQ(dos.Create("C:\\RADIO\\MP2\\SONG.MP2", handle), 0);
  std::uint32_t done = 0;
  ASSERT_EQ(dos.Write(handle, "new", 3, done), 0);
  EXPECT_EQ(dos.Close(handle), 0);
  EXPECT_EQ(Get("Radio/Mp2/Song.mp2"), "new");
  EXPECT_FALSE(fs::exists(root_ + "/Radio/Mp2/SONG.MP2"));
}

TEST_F(LinuxDosTest, SearchGivesSortedAliasesThatOpenAgain) {
  host::LinuxDos dos = Dos();
  auto names = [&](const char* pattern, std::uint8_t attributes) {
    std::string out;
    host::SearchRec search;
    for (std::uint16_t code = dos.FindFirst(pattern, attributes, search); code == 0;
         code = dos.FindNext(search))
      out += search.found.name + " ";
    return out;
  };
  EXPECT_EQ(names("MP2\\*.MP2", 0), "LONGNA~1.MP2 LONGNA~2.MP2 SONG.MP2 ");
  EXPECT_EQ(names("c:/radio/mp2/*.*", 0), "LONGNA~1.MP2 LONGNA~2.MP2 NOTES.TXT SONG.MP2 ");
  EXPECT_EQ(names("MP2\\*.*", host::attr::kAnyFile),
            "HIDDEN~1 LONGNA~1.MP2 LONGNA~2.MP2 NOTES.TXT SONG.MP2 SUB ");
  EXPECT_EQ(names("MP2\\long name song.mp2", 0), "LONGNA~2.MP2 ");
  EXPECT_EQ(ReadFile(dos, "MP2\\LONGNA~1.MP2"), "long other");
  EXPECT_EQ(ReadFile(dos, "MP2\\longna~2.mp2"), "long song");

  host::SearchRec search;
  ASSERT_EQ(dos.FindFirst("MP2\\*.*", host::attr::kAnyFile, search), 0);
  const std::vector<host::DirEntry>& all = search.pending;
  EXPECT_EQ(all[0].attributes, host::attr::kHidden | host::attr::kArchive);
  EXPECT_EQ(all[1].attributes, host::attr::kArchive);
  EXPECT_EQ(all[1].size, 10u);
  EXPECT_EQ(all[5].attributes, host::attr::kDirectory);
  EXPECT_EQ(dos.FindFirst("MP2\\*.XYZ", 0, search), host::kErrorNoMoreFiles);
  EXPECT_EQ(dos.FindFirst("NOPE\\*.*", 0, search), host::kErrorPathNotFound);
}

TEST_F(LinuxDosTest, MissingFileAndMissingPath) {
  host::LinuxDos dos = Dos();
  int handle = -1;
  EXPECT_EQ(dos.Open("C:\\RADIO\\MISSING.MP2", Access::kRead, handle), host::kErrorFileNotFound);
  EXPECT_EQ(dos.Open("C:\\RADIO\\NOPE\\X.MP2", Access::kRead, handle), host::kErrorPathNotFound);
  EXPECT_EQ(dos.Open("D:\\X.MP2", Access::kRead, handle), host::kErrorPathNotFound);
  EXPECT_EQ(dos.Create("C:\\NOPE\\X.WAV", handle), host::kErrorPathNotFound);
  EXPECT_EQ(dos.Open("C:\\RADIO", Access::kRead, handle), host::kErrorAccessDenied);
  EXPECT_EQ(dos.Delete("C:\\RADIO\\MISSING.MP2"), host::kErrorFileNotFound);
  EXPECT_EQ(dos.ChangeDirectory("C:\\RADIO\\NOPE"), host::kErrorPathNotFound);
  EXPECT_EQ(dos.ChangeDirectory("C:\\RADIO\\MP2\\SONG.MP2"), host::kErrorPathNotFound);
  // A file on the way of a name is a missing path, as on DOS.
  EXPECT_EQ(dos.Open("C:\\RADIO\\MP2\\SONG.MP2\\X", Access::kRead, handle),
            host::kErrorPathNotFound);
  EXPECT_EQ(dos.Create("C:\\RADIO\\MP2\\SONG.MP2\\X.WAV", handle), host::kErrorPathNotFound);
  EXPECT_EQ(dos.Open(std::string_view("C:\\RADIO\\MP2\\SONG.MP2\0X", 23), Access::kRead, handle),
            0);  // the name ends at its NUL
  EXPECT_EQ(dos.Close(handle), 0);
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\RADIO");
  EXPECT_EQ(dos.Close(77), host::kErrorInvalidHandle);
}

// As root every file is writable, so a file without write permission bits counts as
// read-only there; for other users the process's own write access decides.
TEST_F(LinuxDosTest, ReadOnlyFileShowsTheAttributeAndRefusesWriting) {
  host::LinuxDos dos = Dos();
  host::SearchRec search;
  ASSERT_EQ(dos.FindFirst("C:\\RO.TXT", 0, search), 0);
  EXPECT_EQ(search.found.attributes, host::attr::kReadOnly | host::attr::kArchive);
  int handle = -1;
  EXPECT_EQ(dos.Open("C:\\RO.TXT", Access::kReadWrite, handle), host::kErrorAccessDenied);
  EXPECT_EQ(dos.Open("C:\\RO.TXT", Access::kWrite, handle), host::kErrorAccessDenied);
  EXPECT_EQ(dos.Create("C:\\ro.txt", handle), host::kErrorAccessDenied);
  EXPECT_EQ(dos.Delete("C:\\RO.TXT"), host::kErrorAccessDenied);
  EXPECT_EQ(ReadFile(dos, "C:\\RO.TXT"), "read only");
  EXPECT_EQ(Get("ro.txt"), "read only");
}

TEST_F(LinuxDosTest, ChangeDirectoryAcrossDrives) {
  fs::create_directories(root_ + "/d/Data");
  host::LinuxDos dos({{'C', root_}, {'D', root_ + "/d"}}, root_ + "/Radio", {});
  EXPECT_EQ(dos.ChangeDirectory("d:/data"), 0);
  EXPECT_EQ(dos.CurrentDirectory(), "D:\\DATA");
  EXPECT_EQ(dos.ChangeDirectory("C:"), 0);
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\RADIO");
  EXPECT_EQ(dos.ChangeDirectory("D:"), 0);
  EXPECT_EQ(dos.CurrentDirectory(), "D:\\DATA");
  EXPECT_EQ(dos.ChangeDirectory("\\"), 0);
  EXPECT_EQ(dos.CurrentDirectory(), "D:\\");
  EXPECT_EQ(dos.ChangeDirectory(".."), host::kErrorPathNotFound);
}

TEST_F(LinuxDosTest, ParamsAndStateKeepers) {
  host::LinuxDos dos = Dos();
  EXPECT_EQ(dos.ParamCount(), 1);
  EXPECT_EQ(dos.ParamStr(1), "X.INI");
  EXPECT_EQ(dos.ParamStr(2), "");
  dos.SetCtrlBreak(false);
  dos.SetUpperMemoryLink(true);
  EXPECT_FALSE(dos.CtrlBreak());
  EXPECT_TRUE(dos.UpperMemoryLink());
  EXPECT_GT(dos.MemAvail(), 0u);
  void* block = dos.Allocate(1000);
  ASSERT_NE(block, nullptr);
  dos.Free(block, 1000);
  const host::Date today = dos.Today();
  EXPECT_GE(today.year, 2020);
  EXPECT_TRUE(today.month >= 1 && today.month <= 12);
}

TEST(ErrnoToDos, Table) {
  struct Row {
    int error;
    bool path_missing;
    std::uint16_t code;
  };
  const Row rows[] = {
      {ENOENT, false, 2},  {ENOENT, true, 3},  {ENOTDIR, false, 3}, {EMFILE, false, 4},
      {ENFILE, false, 4},  {EACCES, false, 5}, {EROFS, false, 5},   {EISDIR, false, 5},
      {EPERM, false, 5},   {EBADF, false, 6},  {ENOSPC, false, 29}, {EIO, false, 29},
      {EINVAL, false, 31},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    EXPECT_EQ(host::ErrnoToDos(row.error, row.path_missing), row.code);
  }
}

// Reads, writes, seeks, sizes and truncations through the buffers must give what an
// unbuffered file gives; a second handle on the same file reads and writes along.
TEST_F(LinuxDosTest, BufferedTransfersMatchAnUnbufferedModel) {
  host::LinuxDos dos = Dos();
  int handle = -1;
  int other = -1;
  ASSERT_EQ(dos.Create("C:\\MODEL.BIN", handle), 0);
  ASSERT_EQ(dos.Open("C:\\MODEL.BIN", Access::kReadWrite, other), 0);
  std::string model;
  std::uint64_t position = 0;
  std::mt19937 random(12345);
  auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
  std::vector<char> bytes(200000);
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    const std::uint32_t count = below(10) == 0 ? 60000 + below(80000) : 1 + below(5000);
    std::uint32_t done = 0;
    switch (below(8)) {
      case 0:
      case 1: {  // write
        for (std::uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(random());
        ASSERT_EQ(dos.Write(handle, bytes.data(), count, done), 0);
        ASSERT_EQ(done, count);
        if (model.size() < position + count) model.resize(position + count, '\0');
        model.replace(position, count, bytes.data(), count);
        position += count;
        break;
      }
      case 2: {  // read
        ASSERT_EQ(dos.Read(handle, bytes.data(), count, done), 0);
        const std::uint64_t expected =
            position < model.size() ? std::min<std::uint64_t>(count, model.size() - position) : 0;
        ASSERT_EQ(done, expected);
        if (done) {
          ASSERT_EQ(std::string(bytes.data(), done), model.substr(position, done));
        }
        position += done;
        break;
      }
      case 3:  // seek, sometimes past the end
        position = below(static_cast<std::uint32_t>(model.size()) + 3000);
        ASSERT_EQ(dos.Seek(handle, static_cast<std::uint32_t>(position)), 0);
        break;
      case 4: {  // size and position
        std::uint32_t size = 0;
        std::uint32_t tell = 0;
        ASSERT_EQ(dos.Size(handle, size), 0);
        ASSERT_EQ(dos.Tell(handle, tell), 0);
        ASSERT_EQ(size, model.size());
        ASSERT_EQ(tell, position);
        break;
      }
      case 5:  // truncate, now and then
        if (below(4) != 0) break;
        ASSERT_EQ(dos.Truncate(handle), 0);
        model.resize(position, '\0');
        break;
      case 6: {  // the other handle sees everything written so far
        const std::uint32_t at = below(static_cast<std::uint32_t>(model.size()) + 1);
        ASSERT_EQ(dos.Seek(other, at), 0);
        ASSERT_EQ(dos.Read(other, bytes.data(), count, done), 0);
        ASSERT_EQ(std::string(bytes.data(), done), model.substr(at, count));
        break;
      }
      case 7: {  // and what it writes is seen by the first
        const std::uint32_t at = below(static_cast<std::uint32_t>(model.size()) + 1);
        const std::uint32_t n = 1 + below(3000);
        for (std::uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(random());
        ASSERT_EQ(dos.Seek(other, at), 0);
        ASSERT_EQ(dos.Write(other, bytes.data(), n, done), 0);
        if (model.size() < at + n) model.resize(at + n, '\0');
        model.replace(at, n, bytes.data(), n);
        break;
      }
    }
  }
  ASSERT_EQ(dos.Close(handle), 0);
  ASSERT_EQ(dos.Close(other), 0);
  EXPECT_EQ(Get("MODEL.BIN"), model);
}

// /dev/full accepts nothing: a write held in the buffer fails when it is flushed, and
// that failure reaches the program instead of vanishing.
TEST_F(LinuxDosTest, DelayedWriteFailuresAreReported) {
  host::LinuxDos dos({{'C', root_}, {'D', "/dev"}}, root_, {});
  int handle = -1;
  std::uint32_t done = 0;
  std::vector<char> frame(4608, 'x');

  ASSERT_EQ(dos.Open("D:\\FULL", Access::kWrite, handle), 0);
  ASSERT_EQ(dos.Write(handle, frame.data(), 4608, done), 0);
  EXPECT_EQ(done, 4608u);
  EXPECT_EQ(dos.Close(handle), host::kErrorWriteFault);

  ASSERT_EQ(dos.Open("D:\\FULL", Access::kWrite, handle), 0);
  ASSERT_EQ(dos.Write(handle, frame.data(), 4608, done), 0);
  ASSERT_EQ(dos.Seek(handle, 1u << 20), 0);  // the next write needs a new window
  EXPECT_EQ(dos.Write(handle, frame.data(), 4608, done), 0);
  EXPECT_EQ(done, 0u);  // a full disk shows as a short count, reported once
  EXPECT_EQ(dos.Close(handle), 0);

  std::vector<char> big(host::LinuxDos::kBufferSize + 1, 'y');  // too big to hold back
  ASSERT_EQ(dos.Open("D:\\FULL", Access::kWrite, handle), 0);
  EXPECT_EQ(dos.Write(handle, big.data(), static_cast<std::uint32_t>(big.size()), done), 0);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(dos.Close(handle), 0);
}

TEST_F(LinuxDosTest, AccessModesAreEnforced) {
  host::LinuxDos dos = Dos();
  int handle = -1;
  std::uint32_t done = 0;
  char byte = 0;
  ASSERT_EQ(dos.Open("MP2\\NOTES.TXT", Access::kRead, handle), 0);
  EXPECT_EQ(dos.Write(handle, "z", 1, done), host::kErrorAccessDenied);
  EXPECT_EQ(dos.Truncate(handle), host::kErrorAccessDenied);
  EXPECT_EQ(dos.Close(handle), 0);
  ASSERT_EQ(dos.Open("MP2\\NOTES.TXT", Access::kWrite, handle), 0);
  EXPECT_EQ(dos.Read(handle, &byte, 1, done), host::kErrorAccessDenied);
  EXPECT_EQ(dos.Write(handle, "z", 1, done), 0);
  EXPECT_EQ(dos.Close(handle), 0);
  EXPECT_EQ(Get("Radio/Mp2/notes.txt"), "z");
  EXPECT_EQ(dos.Delete("MP2\\NOTES.TXT"), 0);
  EXPECT_FALSE(fs::exists(root_ + "/Radio/Mp2/notes.txt"));
}

}  // namespace
