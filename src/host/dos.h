// The DOS services the program uses: files, directory search, current directory,
// date, Ctrl-Break, the upper-memory link, heap memory, parameters and process end.
//
// Names are DOS names (drive, colon, backslash or slash separated, any case); the
// Linux implementation maps them onto the host file system through a drive table.
// Every call that can fail returns 0 or a DOS error code (see kError* below).
//
// An implementation provides every call below as DOS gives it: names matched without
// regard to case, a search that lists entries in name order and only names the program
// can open again, short counts (not errors) from a full disk, nothing written through a
// link, and the error codes of the table for each failure. tests/host/
// dos_contract_test.cpp holds the in-memory fake and the Linux DOS to one table of calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// DOS error codes the program relies on.
inline constexpr std::uint16_t kErrorFileNotFound = 2;
inline constexpr std::uint16_t kErrorPathNotFound = 3;
inline constexpr std::uint16_t kErrorTooManyOpenFiles = 4;
inline constexpr std::uint16_t kErrorAccessDenied = 5;
inline constexpr std::uint16_t kErrorInvalidHandle = 6;
inline constexpr std::uint16_t kErrorNoMoreFiles = 18;

// The longest DOS name (drive, directory and file) the machine takes; a longer one is
// "path not found" and touches nothing. The program's strings hold 255 characters, so a
// name that was cut to fit one is refused rather than opened, created or deleted as the
// cut name.
inline constexpr std::size_t kLongestDosName = 254;

// Access requested when an existing file is opened (the DOS open mode's low bits).
enum class Access : std::uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };

// Directory entry attributes.
namespace attr {
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolumeId = 0x08;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
inline constexpr std::uint8_t kAnyFile = 0x3F;
}  // namespace attr

struct Date {
  std::uint16_t year = 1980;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  std::uint8_t day_of_week = 0;
};

struct DirEntry {
  std::string name;  // 8.3 name as DOS shows it (an alias for long host names)
  std::uint8_t attributes = 0;
  std::uint32_t size = 0;
};

// Search state between FindFirst and FindNext. `found` holds the current match.
struct SearchRec {
  DirEntry found;
  std::vector<DirEntry> pending;  // the remaining matches, in order
  std::size_t next = 0;
};

class Dos {
 public:
  virtual ~Dos() = default;

  // Files. A handle is a small non-negative number. Positions and sizes are bytes.
  // Create makes a new file or empties an existing one and opens it for reading and writing.
  virtual std::uint16_t Create(std::string_view name, int& handle) = 0;
  virtual std::uint16_t Open(std::string_view name, Access access, int& handle) = 0;
  virtual std::uint16_t Close(int handle) = 0;
  // Transfers as much as it can; `done` tells how many bytes moved. A short count at
  // the end of a file (read) or of the disk (write) is not an error.
  virtual std::uint16_t Read(int handle, void* buffer, std::uint32_t count,
                             std::uint32_t& done) = 0;
  virtual std::uint16_t Write(int handle, const void* buffer, std::uint32_t count,
                              std::uint32_t& done) = 0;
  // Moves to a position counted from the start; a position past the end is allowed.
  virtual std::uint16_t Seek(int handle, std::uint32_t position) = 0;
  virtual std::uint16_t Tell(int handle, std::uint32_t& position) = 0;
  virtual std::uint16_t Size(int handle, std::uint32_t& size) = 0;
  // Cuts the file at the current position.
  virtual std::uint16_t Truncate(int handle) = 0;
  virtual std::uint16_t Delete(std::string_view name) = 0;

  // Directory search: entries matching the pattern's last component (with * and ?)
  // whose attributes are allowed by `attributes`, sorted by name. Ordinary files
  // always match; hidden, system, volume and directory entries only when asked for.
  // Returns kErrorNoMoreFiles (18) when nothing (more) matches.
  virtual std::uint16_t FindFirst(std::string_view pattern, std::uint8_t attributes,
                                  SearchRec& search) = 0;
  virtual std::uint16_t FindNext(SearchRec& search) = 0;

  // The current directory of the current drive, e.g. "C:\SRV\RADIO"; a root is "C:\".
  // Empty when the process started in a directory that no drive reaches (the Linux
  // machine's working directory outside the drive table): it has no DOS name.
  virtual std::string CurrentDirectory() = 0;
  // Changes drive and directory; 3 when the directory does not exist.
  virtual std::uint16_t ChangeDirectory(std::string_view path) = 0;

  virtual Date Today() = 0;

  virtual void SetCtrlBreak(bool on) = 0;
  virtual bool CtrlBreak() const = 0;
  virtual void SetUpperMemoryLink(bool linked) = 0;
  virtual bool UpperMemoryLink() const = 0;

  // Heap memory. MaxAvail is the largest block that Allocate can give now, MemAvail the
  // total free. Allocate returns nullptr when the block cannot be had.
  virtual std::uint64_t MaxAvail() = 0;
  virtual std::uint64_t MemAvail() = 0;
  virtual void* Allocate(std::uint32_t size) = 0;
  virtual void Free(void* block, std::uint32_t size) = 0;

  // The DOS name of a file installed with the program: `relative` is its host path from
  // the directory of the program's own file ('/' separated, "../lib/x"), each name
  // matched exactly, in its case. Empty when there is no such file on any drive.
  virtual std::string InstalledFileName(std::string_view relative) = 0;
  // Whether the open file may be run as native code: it is a regular file, and it and
  // every directory above it belong to this user or root and nobody else may write
  // them (a sticky directory, such as /tmp, aside: nobody else may rename or remove
  // what is ours in it). The rule ssh keeps for its files.
  virtual bool MayRunAsCode(int handle) = 0;

  // The command line, as ParamCount/ParamStr (ParamStr(1) is the first parameter;
  // ParamStr(0) the program's own file by its full name, empty when it has none).
  virtual int ParamCount() const = 0;
  virtual std::string ParamStr(int index) const = 0;

  // Ends the process with the exit code. The fake throws host::ProcessExit instead.
  [[noreturn]] virtual void Exit(std::uint16_t code) = 0;
};

// Thrown by the fakes' Exit so that a test can see how the program ended.
struct ProcessExit {
  std::uint16_t code;
};

}  // namespace host
