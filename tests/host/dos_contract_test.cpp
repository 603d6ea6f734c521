// One contract for both DOS implementations: the same table of calls on the same tree,
// once on FakeDos (which the other folders' tests stand on) and once on LinuxDos over a
// temporary directory, with the same expected answers. A fake that answers otherwise
// than the real machine would let the program's tests pass on behaviour it never meets.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "fakes/fake_dos.h"
#include "host/linux/linux_dos.h"

namespace {

namespace fs = std::filesystem;
using host::Access;

// The tree both stand on, the current directory C:\RADIO:
//   C:\RADIO\MP2\SONG.MP2 "song", C:\RADIO\MP2\NOTES.TXT "notes", C:\RADIO\MP2\SUB\,
//   C:\RADIO\RO.TXT "ro" (read-only).
struct File {
  // One file under its two names: the full DOS path given to FakeDos, and the path below the
  // temporary root where TempTree writes the same bytes.
  const char* dos_name;
  const char* host_name;
  const char* bytes;
};
constexpr File kFiles[] = {
    {"C:\\RADIO\\MP2\\SONG.MP2", "RADIO/MP2/SONG.MP2", "song"},
    {"C:\\RADIO\\MP2\\NOTES.TXT", "RADIO/MP2/NOTES.TXT", "notes"},
    {"C:\\RADIO\\RO.TXT", "RADIO/RO.TXT", "ro"},
};

// SUB holds no file, so it is added as a directory of its own. The change to C:\RADIO comes last,
// once the directory exists, and gives the relative names in the rows the same starting point as
// on LinuxDos.
std::unique_ptr<fakes::FakeDos> MakeFake() {
  auto dos = std::make_unique<fakes::FakeDos>();
  dos->AddDirectory("C:\\RADIO\\MP2\\SUB");
  for (const File& file : kFiles) dos->AddFile(file.dos_name, file.bytes);
  dos->SetReadOnly("C:\\RADIO\\RO.TXT");
  EXPECT_EQ(dos->ChangeDirectory("C:\\RADIO"), 0);
  return dos;
}

// Owns a directory on the host and removes it when destroyed. It can't be copied, since two owners
// would remove the same tree, and it must outlive the LinuxDos that MakeDos returns, which works
// on these files.
class TempTree {
 public:
  TempTree() {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
    // X's.
    char pattern[] = "/tmp/zarysek-contract-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ + "/RADIO/MP2/SUB");
    // The directories must exist by now, as ofstream creates none. Each temporary stream closes at
    // the end of its statement, so the bytes are in the file before the chmod.
    for (const File& file : kFiles)
      std::ofstream(root_ + "/" + file.host_name, std::ios::binary) << file.bytes;
    // Done after the writing, which mode 0444 could refuse.
    chmod((root_ + "/RADIO/RO.TXT").c_str(), 0444);
  }
  // The read-only file goes too: removing a file on Linux needs write permission on its directory,
  // not on the file.
  ~TempTree() { fs::remove_all(root_); }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  // Drive C is the temporary root and the current directory is its RADIO, which matches the
  // C:\RADIO that MakeFake changes to.
  std::unique_ptr<host::Dos> MakeDos() const {
    return std::make_unique<host::LinuxDos>(std::map<char, std::string>{{'C', root_}},
                                            root_ + "/RADIO", std::vector<std::string>{});
  }

 private:
  std::string root_;
};

std::string Code(std::uint16_t code) {
  return std::to_string(code);
}

// Gives the code alone. The handle is closed only after a successful open, so a row leaves none
// open.
std::string OpenCode(host::Dos& dos, std::string_view name, Access access) {
  int handle = -1;
  const std::uint16_t code = dos.Open(name, access, handle);
  if (code == 0) dos.Close(handle);
  return Code(code);
}

// A successful create leaves an empty file behind, which later calls in the same row can find.
std::string CreateCode(host::Dos& dos, std::string_view name) {
  int handle = -1;
  const std::uint16_t code = dos.Create(name, handle);
  if (code == 0) dos.Close(handle);
  return Code(code);
}

// The code and the names found, e.g. "0 NOTES.TXT SONG.MP2".
std::string Search(host::Dos& dos, std::string_view pattern, std::uint8_t attributes) {
  host::SearchRec search;
  std::uint16_t code = dos.FindFirst(pattern, attributes, search);
  std::string out = Code(code);
  // Only the code of FindFirst is in the answer; the one that ends the loop is not. A search
  // without a match thus gives "18", one with a match "0 SONG.MP2". The names stand in the order
  // found, so that order is part of the contract.
  for (; code == 0; code = dos.FindNext(search)) out += " " + search.found.name;
  return out;
}

// Each answer in turn: a write of "xyz", a write of "abc" at 1, the position after it,
// a cut at 2, the size, what a read from 0 gives, a close and a second close.
std::string Transfers(host::Dos& dos) {
  int handle = -1;
  // This text equals no expected answer, so a failed create fails the row without using the
  // handle.
  if (dos.Create("MP2\\NEW.WAV", handle) != 0) return "no create";
  std::uint32_t done = 0, position = 0, size = 0;
  char bytes[8] = {};
  std::string out;
  auto add = [&out](const std::string& answer) { out += (out.empty() ? "" : " ") + answer; };
  add(Code(dos.Write(handle, "xyz", 3, done)));
  add(std::to_string(done));
  add(Code(dos.Seek(handle, 1)));
  // Writes over "yz" and one byte past the end: "xyz" becomes "xabc", and the position after it is
  // 4.
  add(Code(dos.Write(handle, "abc", 3, done)));
  add(Code(dos.Tell(handle, position)));
  add(std::to_string(position));
  add(Code(dos.Seek(handle, 2)));
  // The cut is made at the current position, so the seek to 2 leaves "xa" and a size of 2.
  add(Code(dos.Truncate(handle)));
  add(Code(dos.Size(handle, size)));
  add(std::to_string(size));
  add(Code(dos.Seek(handle, 0)));
  // Asks for 8 bytes where 2 are left: a short read is a success with code 0, and the count tells
  // how much of the buffer is text.
  add(Code(dos.Read(handle, bytes, sizeof bytes, done)));
  add(std::string(bytes, done));
  add(Code(dos.Close(handle)));
  // The handle is no longer open, so this close must answer 6.
  add(Code(dos.Close(handle)));
  return out;
}

// A change of directory's code and the current directory after it.
std::string Change(host::Dos& dos, std::string_view path) {
  // Called in a statement of its own so that the current directory is read after the change. A
  // refused change must leave the directory as it was.
  const std::uint16_t code = dos.ChangeDirectory(path);
  return Code(code) + " " + dos.CurrentDirectory();
}

struct Row {
  const char* name;
  // May change the tree freely, since each row gets a new one on both sides. The answer is one
  // text, so codes, names and sizes are compared together.
  std::function<std::string(host::Dos&)> call;
  const char* expected;
};

// The numbers are DOS error codes: 2 file not found, 3 path not found, 5 access denied, 6 invalid
// handle, 18 no more files. A missing last name gives 2, but a missing or unusable directory
// before it gives 3.
const Row kRows[] = {
    {"open an existing file",
     [](host::Dos& d) { return OpenCode(d, "MP2\\SONG.MP2", Access::kRead); }, "0"},
    {"open in any case with either separator",
     [](host::Dos& d) { return OpenCode(d, "c:/radio/mp2/song.mp2", Access::kReadWrite); }, "0"},
    {"open a missing file",
     [](host::Dos& d) { return OpenCode(d, "MP2\\MISSING.MP2", Access::kRead); }, "2"},
    {"open in a missing directory",
     [](host::Dos& d) { return OpenCode(d, "NOPE\\X.MP2", Access::kRead); }, "3"},
    {"open a path through a file",
     [](host::Dos& d) { return OpenCode(d, "MP2\\SONG.MP2\\X", Access::kRead); }, "3"},
    {"open on a drive that does not exist",
     [](host::Dos& d) { return OpenCode(d, "Q:\\X.MP2", Access::kRead); }, "3"},
    {"open a directory as a file",
     [](host::Dos& d) { return OpenCode(d, "MP2\\SUB", Access::kRead); }, "5"},
    {"open a read-only file for writing",
     [](host::Dos& d) { return OpenCode(d, "RO.TXT", Access::kReadWrite); }, "5"},
    {"open a read-only file for reading",
     [](host::Dos& d) { return OpenCode(d, "RO.TXT", Access::kRead); }, "0"},
    {"create in a missing directory", [](host::Dos& d) { return CreateCode(d, "NOPE\\X.WAV"); },
     "3"},
    {"create over a read-only file", [](host::Dos& d) { return CreateCode(d, "RO.TXT"); }, "5"},
    {"write, seek, truncate, read, close twice", Transfers, "0 3 0 0 0 4 0 0 0 2 0 0 xa 0 6"},
    {"delete a missing file", [](host::Dos& d) { return Code(d.Delete("MP2\\MISSING.MP2")); }, "2"},
    {"delete then open",
     [](host::Dos& d) {
       // A separate statement, because C++ doesn't fix the order in which the two sides of a + are
       // evaluated, and the open must come after the delete.
       const std::string deleted = Code(d.Delete("MP2\\NOTES.TXT"));
       return deleted + " " + OpenCode(d, "MP2\\NOTES.TXT", Access::kRead);
     },
     "0 2"},
    {"search files", [](host::Dos& d) { return Search(d, "MP2\\*.*", 0); }, "0 NOTES.TXT SONG.MP2"},
    {"search files and directories",
     [](host::Dos& d) { return Search(d, "MP2\\*.*", host::attr::kAnyFile); },
     "0 NOTES.TXT SONG.MP2 SUB"},
    {"search with ?", [](host::Dos& d) { return Search(d, "MP2\\S???.MP?", 0); }, "0 SONG.MP2"},
    {"search one name", [](host::Dos& d) { return Search(d, "MP2\\song.mp2", 0); }, "0 SONG.MP2"},
    {"search without a match", [](host::Dos& d) { return Search(d, "MP2\\*.XYZ", 0); }, "18"},
    {"search a missing directory", [](host::Dos& d) { return Search(d, "NOPE\\*.*", 0); }, "3"},
    {"search a drive with no name",
     [](host::Dos& d) { return Search(d, "C:", host::attr::kAnyFile); }, "18"},
    {"search a root with no name",
     [](host::Dos& d) { return Search(d, "C:\\", host::attr::kAnyFile); }, "18"},
    {"search a directory by its name without asking for directories",
     [](host::Dos& d) { return Search(d, "MP2\\SUB", 0); }, "18"},
    {"search a directory by its name",
     [](host::Dos& d) { return Search(d, "MP2\\SUB", host::attr::kDirectory); }, "0 SUB"},
    {"change to a directory and back",
     [](host::Dos& d) {
       // The second change is relative to where the first one ends, so the order is fixed here
       // too: from C:\RADIO\MP2\SUB two steps up lead back to C:\RADIO.
       const std::string down = Change(d, "mp2\\sub");
       return down + " " + Change(d, "..\\..");
     },
     "0 C:\\RADIO\\MP2\\SUB 0 C:\\RADIO"},
    {"change to the root", [](host::Dos& d) { return Change(d, "C:\\"); }, "0 C:\\"},
    {"change to above the root", [](host::Dos& d) { return Change(d, "C:\\.."); }, "3 C:\\RADIO"},
    {"open through . and ..",
     [](host::Dos& d) { return OpenCode(d, "MP2\\.\\..\\.\\MP2\\SONG.MP2", Access::kRead); }, "0"},
    {"open up to the root and above it",
     [](host::Dos& d) {
       // From C:\RADIO one step up reaches the root and the file opens. A second step up, or one
       // taken from the root itself, fails with 3; it doesn't stay at the root.
       return OpenCode(d, "..\\RADIO\\RO.TXT", Access::kRead) + " " +
              OpenCode(d, "..\\..\\RADIO\\RO.TXT", Access::kRead) + " " +
              OpenCode(d, "C:\\..\\RADIO\\RO.TXT", Access::kRead);
     },
     "0 3 3"},
    {"a missing directory left again by ..",
     [](host::Dos& d) { return OpenCode(d, "NOPE\\..\\RO.TXT", Access::kRead); }, "3"},
    {". and .. below a file",
     [](host::Dos& d) {
       // A file can't be walked through, even by a step that would cancel out in the text of the
       // path.
       return OpenCode(d, "RO.TXT\\.", Access::kRead) + " " +
              OpenCode(d, "RO.TXT\\..\\RO.TXT", Access::kRead);
     },
     "3 3"},
    {"search for . and ..",
     [](host::Dos& d) {
       // As the last name, .. is looked for and not found, which gives 18. In the directory part
       // it is walked: above the root it gives 3, and within the tree it leads back to MP2 and the
       // song.
       return Search(d, "MP2\\..", host::attr::kAnyFile) + " " +
              Search(d, "C:\\..", host::attr::kAnyFile) + " " +
              Search(d, "..\\..\\*.*", host::attr::kAnyFile) + " " +
              Search(d, "MP2\\.\\..\\MP2\\*.MP2", 0);
     },
     "18 18 3 0 SONG.MP2"},
    {"change to a missing directory", [](host::Dos& d) { return Change(d, "NOPE"); },
     "3 C:\\RADIO"},
    {"change to a file", [](host::Dos& d) { return Change(d, "MP2\\SONG.MP2"); }, "3 C:\\RADIO"},
    {"a pattern matches names, not only their aliases",
     [](host::Dos& d) { return CreateCode(d, "MP2\\X.MP2X") + " " + Search(d, "MP2\\*.MP2", 0); },
     "0 0 SONG.MP2"},
    {"names up to the longest DOS name, no longer",
     [](host::Dos& d) {
       // The limit counts the whole name as passed: the 4 characters of "MP2\" and the L's make
       // exactly kLongestDosName. One more L gives 3 for create and open alike.
       const std::string longest = "MP2\\" + std::string(host::kLongestDosName - 4, 'L');
       return CreateCode(d, longest) + " " + CreateCode(d, longest + "L") + " " +
              OpenCode(d, longest + "L", Access::kRead);
     },
     "0 3 3"},
    {"an unknown handle",
     [](host::Dos& d) {
       std::uint32_t size = 0;
       // Nothing has been opened on this new tree, so 77 is no handle in use.
       const std::string closed = Code(d.Close(77));
       return closed + " " + Code(d.Size(77, size));
     },
     "6 6"},
};

TEST(DosContract, FakeAndLinuxAnswerEveryCallAlike) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    {
      auto fake = MakeFake();
      // EXPECT and not ASSERT, so LinuxDos is still asked when the fake's answer is wrong, and the
      // failure shows which of the two differs.
      EXPECT_EQ(row.call(*fake), row.expected) << "FakeDos";
    }
    // Declared before the DOS that uses it, so it is destroyed after it and the directory goes
    // last.
    TempTree tree;
    auto linux_dos = tree.MakeDos();
    EXPECT_EQ(row.call(*linux_dos), row.expected) << "LinuxDos";
  }
}

}  // namespace
