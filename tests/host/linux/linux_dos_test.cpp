// The Linux Dos on a temporary directory tree standing in for drive C:.
#include "host/linux/linux_dos.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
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
  // A working directory that no drive reaches has no DOS name, never another's.
  host::LinuxDos outside({{'C', root_ + "/Radio"}}, "/usr", {});
  EXPECT_EQ(outside.CurrentDirectory(), "");
  ASSERT_EQ(outside.ChangeDirectory("C:\\"), 0);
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

// ParamStr(0) names the program's own file through the drive table, as DOS gives it:
// through the drive whose root holds most of its path, and not at all when none does.
TEST_F(LinuxDosTest, ProgramNameIsTheProgramsFileThroughTheDrives) {
  const fs::path program = fs::read_symlink("/proc/self/exe");
  const std::vector<std::string> args{"zarysek"};
  host::LinuxDos root_only({{'C', "/"}}, "/", args);
  const std::string name = root_only.ParamStr(0);
  EXPECT_TRUE(name.starts_with("C:\\")) << name;
  EXPECT_EQ(root_only.HostPath(name), program.string());

  host::LinuxDos nearer({{'C', "/"}, {'D', program.parent_path().string()}}, "/", args);
  EXPECT_TRUE(nearer.ParamStr(0).starts_with("D:\\")) << nearer.ParamStr(0);
  EXPECT_EQ(nearer.HostPath(nearer.ParamStr(0)), program.string());
  EXPECT_EQ(nearer.ParamStr(0).find('\\', 3), std::string::npos) << "directly in D:";

  EXPECT_EQ(Dos().ParamStr(0), "") << "drive C is a directory that does not hold the program";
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

// The free memory is what this process may still allocate: no more than its
// address-space limit leaves beside what it maps already.
TEST_F(LinuxDosTest, FreeMemoryStaysWithinTheAddressSpaceLimit) {
  host::LinuxDos dos = Dos();
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  ASSERT_TRUE(statm >> pages);
  const std::uint64_t mapped = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  constexpr std::uint64_t kRoom = 64ull << 20;
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < mapped + 2 * kRoom)
    GTEST_SKIP() << "the hard limit leaves no room to set one";
  struct rlimit limited = saved;
  limited.rlim_cur = mapped + kRoom;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
  const std::uint64_t free = dos.MemAvail();
  const std::uint64_t largest = dos.MaxAvail();
  ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
  EXPECT_LE(free, kRoom);
  EXPECT_GT(free, kRoom / 2);
  EXPECT_LE(largest, kRoom);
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
  // A read that fails on the disk is a read fault, not the write fault of a failed write;
  // the other reasons read as they do for any call.
  EXPECT_EQ(host::ReadErrnoToDos(EIO), host::kErrorReadFault);
  EXPECT_EQ(host::ReadErrnoToDos(EBADF), 6);
  EXPECT_EQ(host::ReadErrnoToDos(EISDIR), 5);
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

  // A write across the end of the window goes in as two: the first part fills the
  // window, whose flush fails, and the write is short.
  std::vector<char> most(host::LinuxDos::kBufferSize - 1000, 'z');
  ASSERT_EQ(dos.Open("D:\\FULL", Access::kWrite, handle), 0);
  ASSERT_EQ(dos.Write(handle, most.data(), static_cast<std::uint32_t>(most.size()), done), 0);
  EXPECT_EQ(done, most.size());
  EXPECT_EQ(dos.Write(handle, frame.data(), 4608, done), 0);
  EXPECT_LT(done, 4608u);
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

// The names a search gives, in order, separated by blanks.
std::string SearchNames(host::Dos& dos, const std::string& pattern, std::uint8_t attributes = 0) {
  std::string out;
  host::SearchRec search;
  for (std::uint16_t code = dos.FindFirst(pattern, attributes, search); code == 0;
       code = dos.FindNext(search))
    out += (out.empty() ? "" : " ") + search.found.name;
  return out;
}

std::string WriteNew(host::Dos& dos, const std::string& name, const std::string& bytes) {
  int handle = -1;
  if (const std::uint16_t code = dos.Create(name, handle)) return "error " + std::to_string(code);
  std::uint32_t done = 0;
  dos.Write(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), done);
  return dos.Close(handle) == 0 ? "ok" : "close failed";
}

class LinuxDosNamesTest : public LinuxDosTest {
 protected:
  void SetUp() override {
    LinuxDosTest::SetUp();
    fs::create_directories(root_ + "/mp2");
    fs::create_directories(root_ + "/wav");
  }
  host::LinuxDos Dos() { return host::LinuxDos({{'C', root_}}, root_, {}); }
  bool IsLink(const std::string& relative) { return fs::is_symlink(root_ + "/" + relative); }
};

// A wildcard matches the host name itself, not only its alias.
TEST_F(LinuxDosNamesTest, PatternsMatchHostNamesNotOnlyTheirAliases) {
  for (const char* name : {"ok.mp2", "long name.mp2", "b.mp2x", "take1.mp2~", "c.mp2-old",
                           "d.mp2.bak", "E.MP2", "f.Mp2"})
    Put(std::string("mp2/") + name, "x");
  host::LinuxDos dos = Dos();
  EXPECT_EQ(SearchNames(dos, "C:\\MP2\\*.MP2"), "E.MP2 F.MP2 LONGNA~1.MP2 OK.MP2");
  EXPECT_EQ(SearchNames(dos, "C:\\MP2\\*.MP?"), "E.MP2 F.MP2 LONGNA~1.MP2 OK.MP2");
  // An exact name is a name: the alias finds its file.
  EXPECT_EQ(SearchNames(dos, "C:\\MP2\\B~1.MP2"), "B~1.MP2");
  EXPECT_EQ(ReadFile(dos, "C:\\MP2\\LONGNA~1.MP2"), "x");
}

// A share of a directory: its search shows only the files it was given, each by the alias
// it has beside all the others; other directories search as before, and a list that
// names nothing (or could not be read) shows nothing anywhere.
TEST_F(LinuxDosNamesTest, AShareSearchesOnlyItsOwnFilesByTheirWholeDirectoryAliases) {
  for (const char* name : {"long a.mp2", "long b.mp2", "long c.mp2", "long c.dat", "PLAIN.MP2"})
    Put(std::string("mp2/") + name, "x");
  Put("wav/OTHER.MP2", "x");
  {
    host::LinuxDos dos = Dos();
    // Through a link to the directory too: the list means the directory, not its path.
    fs::create_symlink(root_ + "/mp2", root_ + "/via");
    dos.ShowOnly({root_ + "/via/long c.mp2", root_ + "/mp2/PLAIN.MP2", root_ + "/mp2/gone.mp2"});
    EXPECT_EQ(SearchNames(dos, "C:\\MP2\\*.MP2"), "LONGC~1.MP2 PLAIN.MP2");
    EXPECT_EQ(SearchNames(dos, "C:\\MP2\\*.*"), "LONGC~1.MP2 PLAIN.MP2");
    EXPECT_EQ(SearchNames(dos, "C:\\MP2\\LONGA~1.MP2"), "");
    EXPECT_EQ(SearchNames(dos, "C:\\WAV\\*.MP2"), "OTHER.MP2");
    // Opening by name is not the search's: the description of a source is read as ever.
    EXPECT_EQ(ReadFile(dos, "C:\\MP2\\LONGC~1.DAT"), "x");
  }
  for (const std::vector<std::string>& nothing :
       {std::vector<std::string>{}, std::vector<std::string>{root_ + "/missing/A.MP2"}}) {
    host::LinuxDos dos = Dos();
    dos.ShowOnly(nothing);
    EXPECT_EQ(SearchNames(dos, "C:\\MP2\\*.MP2"), "");
    EXPECT_EQ(SearchNames(dos, "C:\\WAV\\*.MP2"), "");
  }
}

// ZARYSEK_ONLY's file: host paths of any bytes, each ended by a NUL byte.
TEST_F(LinuxDosNamesTest, TheShareListIsReadFromTheFileTheEnvironmentNames) {
  const std::string list = root_ + "/only";
  std::ofstream(list, std::ios::binary) << std::string("/a/line\nbreak.mp2\0/b/c d.mp2\0", 29);
  struct Row {
    const char* value;  // nullptr: not set
    std::optional<std::vector<std::string>> paths;
  };
  const Row rows[] = {
      {nullptr, std::nullopt},
      {list.c_str(), std::vector<std::string>{"/a/line\nbreak.mp2", "/b/c d.mp2"}},
      {"/nonexistent/only", std::vector<std::string>{}},
      {root_.c_str(), std::vector<std::string>{}},  // a directory is no list
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value ? row.value : "(unset)");
    if (row.value)
      setenv("ZARYSEK_ONLY", row.value, 1);
    else
      unsetenv("ZARYSEK_ONLY");
    EXPECT_EQ(host::ShownOnlyFromEnvironment(), row.paths);
  }
  unsetenv("ZARYSEK_ONLY");
}

// FIFOs, devices and links to them are no sound files, and opening one never waits.
TEST_F(LinuxDosNamesTest, OnlyRegularFilesAreFoundAndOpened) {
  ASSERT_EQ(mkfifo((root_ + "/mp2/A.MP2").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", root_ + "/mp2/Z.MP2");
  fs::create_symlink(root_ + "/mp2/A.MP2", root_ + "/mp2/L.MP2");
  fs::create_directories(root_ + "/mp2/X.MP2");
  Put("mp2/REAL.MP2", "real");
  fs::create_symlink(root_ + "/mp2/REAL.MP2", root_ + "/mp2/LINKED.MP2");
  host::LinuxDos dos = Dos();
  EXPECT_EQ(SearchNames(dos, "C:\\MP2\\*.MP2"), "LINKED.MP2 REAL.MP2");
  EXPECT_EQ(SearchNames(dos, "C:\\MP2\\*.MP2", host::attr::kDirectory),
            "LINKED.MP2 REAL.MP2 X.MP2");
  EXPECT_EQ(SearchNames(dos, "C:\\MP2\\A.MP2"), "");
  struct Row {
    const char* name;
    Access access;
    std::uint16_t code;
  };
  const Row rows[] = {
      {"C:\\MP2\\A.MP2", Access::kRead, host::kErrorAccessDenied},
      {"C:\\MP2\\A.MP2", Access::kReadWrite, host::kErrorAccessDenied},
      {"C:\\MP2\\L.MP2", Access::kRead, host::kErrorAccessDenied},
      {"C:\\MP2\\Z.MP2", Access::kRead, host::kErrorAccessDenied},
      {"C:\\MP2\\LINKED.MP2", Access::kRead, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int handle = -1;
    EXPECT_EQ(dos.Open(row.name, row.access, handle), row.code);
    if (row.code == 0) {
      EXPECT_EQ(dos.Close(handle), 0);
    }
  }
  EXPECT_EQ(WriteNew(dos, "C:\\MP2\\A.MP2", "x"), "error 5");
  EXPECT_TRUE(fs::is_fifo(root_ + "/mp2/A.MP2"));
}

// A file cut short, replaced or removed while it is read ends: reads come back short or
// go on with the file that was opened, and never hang.
TEST_F(LinuxDosNamesTest, ASourceCutReplacedOrRemovedWhileReadEndsItsReading) {
  const std::string bytes(300000, 's');
  struct Row {
    const char* what;
    std::function<void(const std::string&)> change;
    std::uint64_t most;  // bytes that may still be read in all
  };
  const Row rows[] = {
      {"cut", [](const std::string& path) { fs::resize_file(path, 100000); },
       100000 + host::LinuxDos::kBufferSize},
      {"replaced",
       [&](const std::string& path) {
         Put("mp2/OTHER.MP2", "other");
         fs::rename(root_ + "/mp2/OTHER.MP2", path);
       },
       bytes.size()},
      {"removed", [](const std::string& path) { fs::remove(path); }, bytes.size()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Put("mp2/MOVING.MP2", bytes);
    host::LinuxDos dos = Dos();
    int handle = -1;
    ASSERT_EQ(dos.Open("C:\\MP2\\MOVING.MP2", Access::kRead, handle), 0);
    std::vector<char> buffer(2048);
    std::uint32_t done = 0;
    ASSERT_EQ(dos.Read(handle, buffer.data(), 2048, done), 0);
    row.change(root_ + "/mp2/MOVING.MP2");
    std::uint64_t total = done;
    for (int reads = 0; reads < 1000; ++reads) {
      ASSERT_EQ(dos.Read(handle, buffer.data(), 2048, done), 0);
      if (done == 0) break;
      total += done;
    }
    EXPECT_EQ(done, 0u) << "the reading ends";
    EXPECT_LE(total, row.most);
    EXPECT_EQ(dos.Close(handle), 0);
  }
}

// Creating a name that is a link makes a new file of that name: the file the link led
// to is left as it was. Writing opens do not follow links at all.
TEST_F(LinuxDosNamesTest, CreatesReplaceLinksInsteadOfWritingThroughThem) {
  Put("mp2/JS44.MP2", "source");
  Put("outside.txt", "outside");
  struct Row {
    const char* what;
    const char* name;  // in wav/
    std::function<void(const std::string&)> make;
    const char* kept;  // the file the link led to, unchanged
    const char* kept_bytes;
  };
  const Row rows[] = {
      {"link to the source", "JS44.WAV",
       [&](const std::string& at) { fs::create_symlink(root_ + "/mp2/JS44.MP2", at); },
       "mp2/JS44.MP2", "source"},
      {"link outside", "OUT.OBW",
       [&](const std::string& at) { fs::create_symlink(root_ + "/outside.txt", at); },
       "outside.txt", "outside"},
      {"hard link", "HARD.WAV",
       [&](const std::string& at) { fs::create_hard_link(root_ + "/mp2/JS44.MP2", at); },
       "mp2/JS44.MP2", "source"},
      {"dangling link", "GONE.WAV",
       [&](const std::string& at) { fs::create_symlink(root_ + "/nowhere.txt", at); }, "", ""},
  };
  host::LinuxDos dos = Dos();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string relative = std::string("wav/") + row.name;
    row.make(root_ + "/" + relative);
    int handle = -1;
    const bool link = IsLink(relative);
    const std::uint16_t opened =
        dos.Open(std::string("C:\\WAV\\") + row.name, Access::kReadWrite, handle);
    EXPECT_EQ(opened, link ? host::kErrorAccessDenied : 0);
    if (opened == 0) dos.Close(handle);
    EXPECT_EQ(WriteNew(dos, std::string("C:\\WAV\\") + row.name, "output"), "ok");
    EXPECT_FALSE(IsLink(relative));
    EXPECT_EQ(Get(relative), "output");
    if (*row.kept) {
      EXPECT_EQ(Get(row.kept), row.kept_bytes);
    }
  }
  EXPECT_FALSE(fs::exists(root_ + "/nowhere.txt"));
}

// A long-named source's outputs are named after it in any directory, while the program
// keeps seeing the alias; a file that merely holds the same alias there is left alone.
TEST_F(LinuxDosNamesTest, OutputsOfALongNamedSourceTakeItsHostName) {
  Put("mp2/recording one.mp2", "one");
  Put("mp2/recording two.mp2", "two");
  Put("mp2/Loud Take.MP2", "loud");
  Put("mp2/recording two.dat", "description of two");
  Put("wav/recording two.wav", "old two");
  host::LinuxDos dos = Dos();
  EXPECT_EQ(SearchNames(dos, "C:\\MP2\\*.MP2"), "LOUDTA~1.MP2 RECORD~1.MP2 RECORD~2.MP2");
  // Only the source's own description is its description.
  EXPECT_EQ(ReadFile(dos, "C:\\MP2\\RECORD~1.DAT"), "<no open>");
  EXPECT_EQ(ReadFile(dos, "C:\\MP2\\RECORD~2.DAT"), "description of two");
  struct Row {
    const char* dos_name;
    const char* host_name;
  };
  const Row rows[] = {
      {"C:\\WAV\\RECORD~1.WAV", "wav/recording one.wav"},
      {"C:\\WAV\\RECORD~1.OBW", "wav/recording one.obw"},
      {"C:\\WAV\\RECORD~2.WAV", "wav/recording two.wav"},
      {"C:\\WAV\\LOUDTA~1.WAV", "wav/Loud Take.WAV"},
      {"C:\\MP2\\RECORD~1.WAV", "mp2/recording one.wav"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dos_name);
    EXPECT_EQ(WriteNew(dos, row.dos_name, row.dos_name), "ok");
    EXPECT_EQ(Get(row.host_name), row.dos_name);
    EXPECT_EQ(ReadFile(dos, row.dos_name), row.dos_name) << "the alias reaches the output";
  }
  EXPECT_EQ(Get("mp2/recording one.mp2"), "one");
  EXPECT_EQ(dos.Delete("C:\\WAV\\RECORD~1.WAV"), 0);
  EXPECT_FALSE(fs::exists(root_ + "/wav/recording one.wav"));
  EXPECT_EQ(Get("wav/recording two.wav"), "C:\\WAV\\RECORD~2.WAV");
  EXPECT_EQ(SearchNames(dos, "C:\\WAV\\*.*"), "LOUDTA~1.WAV RECORD~1.OBW RECORD~2.WAV");
}

// Two sources whose names differ only in case: the second's outputs take its own host
// name and never land in the first one's files.
TEST_F(LinuxDosNamesTest, OutputsOfCaseTwinsStayApart) {
  Put("mp2/TWIN.MP2", "upper");
  Put("mp2/Twin.mp2", "mixed");
  host::LinuxDos dos = Dos();
  EXPECT_EQ(SearchNames(dos, "C:\\MP2\\*.MP2"), "TWIN.MP2 TWIN~1.MP2");
  EXPECT_EQ(WriteNew(dos, "C:\\WAV\\TWIN.WAV", "from upper"), "ok");
  EXPECT_EQ(WriteNew(dos, "C:\\WAV\\TWIN~1.WAV", "from mixed"), "ok");
  EXPECT_EQ(Get("wav/TWIN.WAV"), "from upper");
  EXPECT_EQ(Get("wav/Twin.wav"), "from mixed");
  EXPECT_EQ(ReadFile(dos, "C:\\WAV\\TWIN~1.WAV"), "from mixed");
}

// An alias nobody was given is no way into that file for a create: the name given
// becomes a file of its own, and the long-named file moves to another alias.
TEST_F(LinuxDosNamesTest, ACreateNeverReachesAnotherFileThroughItsAlias) {
  Put("wav/long name.wav", "long");
  host::LinuxDos dos = Dos();
  EXPECT_EQ(WriteNew(dos, "C:\\WAV\\LONGNA~1.WAV", "new"), "ok");
  EXPECT_EQ(Get("wav/long name.wav"), "long");
  EXPECT_EQ(Get("wav/LONGNA~1.WAV"), "new");
  EXPECT_EQ(SearchNames(dos, "C:\\WAV\\*.WAV"), "LONGNA~1.WAV LONGNA~2.WAV");
  EXPECT_EQ(ReadFile(dos, "C:\\WAV\\LONGNA~2.WAV"), "long");
  // Once given, an alias is that file's, also for a create.
  EXPECT_EQ(WriteNew(dos, "C:\\WAV\\LONGNA~2.WAV", "again"), "ok");
  EXPECT_EQ(Get("wav/long name.wav"), "again");
}

// Files another process makes in a directory after its table was read: a create of
// exactly that name takes the file as a create takes any file of its name (emptied, then
// written), also where the name comes from a long-named source; one under another case
// is left alone and shows under an alias.
TEST_F(LinuxDosNamesTest, ACreateTakesWhatAnotherProcessMadeUnderItsVeryName) {
  Put("mp2/long name.mp2", "source");
  Put("wav/FIRST.WAV", "first");
  host::LinuxDos dos = Dos();
  EXPECT_EQ(SearchNames(dos, "C:\\MP2\\*.MP2"), "LONGNA~1.MP2");
  EXPECT_EQ(SearchNames(dos, "C:\\WAV\\*.*"), "FIRST.WAV");
  Put("wav/T.WAV", "theirs, longer than ours");
  Put("wav/long name.wav", "theirs, longer than ours");
  Put("wav/u.wav", "theirs");
  EXPECT_EQ(WriteNew(dos, "C:\\WAV\\T.WAV", "ours"), "ok");
  EXPECT_EQ(WriteNew(dos, "C:\\WAV\\LONGNA~1.WAV", "ours"), "ok");
  EXPECT_EQ(WriteNew(dos, "C:\\WAV\\U.WAV", "ours"), "ok");
  EXPECT_EQ(Get("wav/T.WAV"), "ours");
  EXPECT_EQ(Get("wav/long name.wav"), "ours");
  EXPECT_EQ(Get("wav/U.WAV"), "ours");
  EXPECT_EQ(Get("wav/u.wav"), "theirs");
  EXPECT_EQ(ReadFile(dos, "C:\\WAV\\U.WAV"), "ours");
  EXPECT_EQ(SearchNames(dos, "C:\\WAV\\*.*"), "FIRST.WAV LONGNA~1.WAV T.WAV U.WAV U~1.WAV");
  EXPECT_EQ(ReadFile(dos, "C:\\WAV\\U~1.WAV"), "theirs");
}

// An alias once given keeps meaning its file or directory, whatever appears beside it,
// also after the directory was read again; names the program only reads keep today's
// aliases.
TEST_F(LinuxDosNamesTest, GivenAliasesStayWhateverIsCreatedBeside) {
  fs::create_directories(root_ + "/long directory b");
  Put("long directory b/long name b.mp2", "b");
  host::LinuxDos dos({{'C', root_}}, root_ + "/long directory b", {});
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\LONGDI~1");
  EXPECT_EQ(SearchNames(dos, "*.MP2"), "LONGNA~1.MP2");
  // Siblings that sort first, made by someone else and by the program itself.
  fs::create_directories(root_ + "/long directory a");
  Put("long directory b/long name a.mp2", "a");
  EXPECT_EQ(WriteNew(dos, "C:\\LONGDI~1\\LONGNA~1.WAV", "wav"), "ok");
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\LONGDI~1");
  EXPECT_EQ(SearchNames(dos, "C:\\*.*", host::attr::kDirectory),
            "LONGDI~1 LONGDI~2 MP2 RADIO RO.TXT WAV");
  EXPECT_EQ(SearchNames(dos, "C:\\LONGDI~1\\*.MP2"), "LONGNA~1.MP2 LONGNA~2.MP2");
  EXPECT_EQ(ReadFile(dos, "C:\\LONGDI~1\\LONGNA~1.MP2"), "b");
  EXPECT_EQ(ReadFile(dos, "C:\\LONGDI~1\\LONGNA~2.MP2"), "a");
  EXPECT_EQ(Get("long directory b/long name b.wav"), "wav");
  ASSERT_EQ(dos.ChangeDirectory("C:\\LONGDI~2"), 0);
  ASSERT_EQ(dos.ChangeDirectory("C:\\LONGDI~1"), 0);
  EXPECT_EQ(ReadFile(dos, "LONGNA~1.MP2"), "b");
  // A fresh look at the same tree gives today's aliases, in name order.
  host::LinuxDos again({{'C', root_}}, root_ + "/long directory b", {});
  EXPECT_EQ(again.CurrentDirectory(), "C:\\LONGDI~2");
}

// The tables follow the directory when others change it: new names are found, removed
// ones are gone, a directory replaced by another of the same name is read anew.
TEST_F(LinuxDosNamesTest, TablesAreReadAgainWhenTheDirectoryChangesUnderTheProgram) {
  Put("mp2/A.MP2", "a");
  host::LinuxDos dos = Dos();
  EXPECT_EQ(SearchNames(dos, "C:\\MP2\\*.*"), "A.MP2");
  struct Row {
    const char* what;
    std::function<void()> change;
    const char* search;
    const char* read;  // C:\MP2\B.DAT
  };
  const Row rows[] = {
      {"added", [&] { Put("mp2/b.dat", "b"); }, "A.MP2 B.DAT", "b"},
      {"removed", [&] { fs::remove(root_ + "/mp2/A.MP2"); }, "B.DAT", "b"},
      {"renamed", [&] { fs::rename(root_ + "/mp2/b.dat", root_ + "/mp2/c.dat"); }, "C.DAT",
       "<no open>"},
      {"replaced",
       [&] {
         fs::rename(root_ + "/mp2", root_ + "/old");
         fs::create_directories(root_ + "/mp2");
         Put("mp2/B.DAT", "new b");
       },
       "B.DAT", "new b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.change();
    EXPECT_EQ(ReadFile(dos, "C:\\MP2\\B.DAT"), row.read);
    EXPECT_EQ(SearchNames(dos, "C:\\MP2\\*.*"), row.search);
  }
}

// An 8.3 name whose file went away names the next file of that name, in any case,
// whether someone else or the program makes it.
TEST_F(LinuxDosNamesTest, AGoneShortNamePassesToTheNextFileOfThatName) {
  Put("mp2/song.mp2", "old");
  Put("mp2/take.mp2", "old");
  host::LinuxDos dos = Dos();
  EXPECT_EQ(SearchNames(dos, "C:\\MP2\\*.MP2"), "SONG.MP2 TAKE.MP2");
  fs::remove(root_ + "/mp2/song.mp2");
  fs::remove(root_ + "/mp2/take.mp2");
  Put("mp2/Take.MP2", "others'");
  EXPECT_EQ(WriteNew(dos, "C:\\MP2\\SONG.MP2", "ours"), "ok");
  EXPECT_EQ(SearchNames(dos, "C:\\MP2\\*.MP2"), "SONG.MP2 TAKE.MP2");
  EXPECT_EQ(ReadFile(dos, "C:\\MP2\\SONG.MP2"), "ours");
  EXPECT_EQ(ReadFile(dos, "C:\\MP2\\TAKE.MP2"), "others'");
}

// Deep trees work to the last character of the longest DOS name; a longer name, such as
// one cut to fit the program's strings, is refused and nothing of it is made.
TEST_F(LinuxDosNamesTest, DeepNamesWorkUpToTheLongestDosName) {
  std::string directory = "C:";
  std::string host_directory = root_;
  while (directory.size() + 9 < host::kLongestDosName - 13) {
    directory += "\\ABCDEFGH";
    host_directory += "/ABCDEFGH";
  }
  fs::create_directories(host_directory);
  host::LinuxDos dos = Dos();
  std::string fits = directory + "\\";
  fits += std::string(host::kLongestDosName - fits.size() - 4, 'N') + ".WAV";
  fits.resize(host::kLongestDosName);
  const std::string base = fits.substr(directory.size() + 1);
  // Not an 8.3 name, but the host takes it whole.
  EXPECT_EQ(WriteNew(dos, fits, "deep"), "ok");
  EXPECT_EQ(ReadFile(dos, fits), "deep");
  const std::string longer = fits.substr(0, fits.size() - 4) + "N.WAV";
  EXPECT_EQ(WriteNew(dos, longer, "cut"), "error 3");
  int handle = -1;
  EXPECT_EQ(dos.Open(longer, Access::kRead, handle), host::kErrorPathNotFound);
  EXPECT_EQ(dos.Delete(longer), host::kErrorPathNotFound);
  host::SearchRec search;
  EXPECT_EQ(dos.FindFirst(longer, 0, search), host::kErrorPathNotFound);
  EXPECT_EQ(dos.ChangeDirectory(directory + "\\" + std::string(300, 'D')),
            host::kErrorPathNotFound);
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(host_directory)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

}  // namespace
