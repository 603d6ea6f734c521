// Dos over the host file system: DOS names are mapped onto host paths through a drive
// table, each component matched case-insensitively, long host names shown as 8.3
// aliases that resolve back (one name table per directory, see directory_table.h).
// A create never writes through a symbolic link nor into a file that has other names,
// no open for writing follows a symbolic link, and only regular files are read, so that
// no special file can stall a run. A path this run created a file under is opened and
// deleted only while it still leads to that file (kErrorAccessDenied otherwise).
// Handles keep a read-ahead / write-behind buffer so that the batch's small transfers
// cost few system calls; positions, sizes and errors are those an unbuffered file would
// give.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/dos.h"
#include "host/linux/directory_table.h"

namespace host {

// Drive letter (upper case) -> host directory.
using DriveTable = std::map<char, std::string>;

// C: is "/" unless ZARYSEK_DRIVE_C names a directory; other letters only from
// ZARYSEK_DRIVE_<LETTER>.
DriveTable DriveTableFromEnvironment();

// The host paths of ZARYSEK_ONLY's file (each ended by a NUL byte), for
// LinuxDos::ShowOnly; nullopt when it is not set. A file that cannot be read is said on
// standard error and lists nothing, so that no search shows anything.
std::optional<std::vector<std::string>> ShownOnlyFromEnvironment();

// errno as a DOS code. ENOENT is 3 when a directory on the way is missing, else 2.
// A write that fails later than it was accepted (full disk, I/O error) is 29.
std::uint16_t ErrnoToDos(int error, bool path_missing = false);
// errno of a failed read: an I/O error there is the disk failing to give the data, 30.
std::uint16_t ReadErrnoToDos(int error);

inline constexpr std::uint16_t kErrorWriteFault = 29;
inline constexpr std::uint16_t kErrorReadFault = 30;
inline constexpr std::uint16_t kErrorGeneralFailure = 31;

class LinuxDos : public Dos {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

  // `host_directory` is the host's working directory, seen through the table as the
  // current directory; `args` is argv.
  LinuxDos(const DriveTable& drives, const std::string& host_directory,
           std::vector<std::string> args);
  ~LinuxDos() override;
  LinuxDos(const LinuxDos&) = delete;
  LinuxDos& operator=(const LinuxDos&) = delete;

  std::uint16_t Create(std::string_view name, int& handle) override;
  std::uint16_t Open(std::string_view name, Access access, int& handle) override;
  std::uint16_t Close(int handle) override;
  std::uint16_t Read(int handle, void* buffer, std::uint32_t count, std::uint32_t& done) override;
  std::uint16_t Write(int handle, const void* buffer, std::uint32_t count,
                      std::uint32_t& done) override;
  std::uint16_t Seek(int handle, std::uint32_t position) override;
  std::uint16_t Tell(int handle, std::uint32_t& position) override;
  std::uint16_t Size(int handle, std::uint32_t& size) override;
  std::uint16_t Truncate(int handle) override;
  std::uint16_t Delete(std::string_view name) override;
  std::uint16_t FindFirst(std::string_view pattern, std::uint8_t attributes,
                          SearchRec& search) override;
  std::uint16_t FindNext(SearchRec& search) override;
  std::string CurrentDirectory() override;
  std::uint16_t ChangeDirectory(std::string_view path) override;
  Date Today() override;
  void SetCtrlBreak(bool on) override { ctrl_break_ = on; }
  bool CtrlBreak() const override { return ctrl_break_; }
  void SetUpperMemoryLink(bool linked) override { upper_memory_link_ = linked; }
  bool UpperMemoryLink() const override { return upper_memory_link_; }
  std::uint64_t MaxAvail() override;
  std::uint64_t MemAvail() override;
  void* Allocate(std::uint32_t size) override;
  void Free(void* block, std::uint32_t size) override;
  std::string InstalledFileName(std::string_view relative) override;
  bool MayRunAsCode(int handle) override;
  int ParamCount() const override;
  std::string ParamStr(int index) const override;
  [[noreturn]] void Exit(std::uint16_t code) override;

  // The host path a DOS name stands for, as Open would use it (for tests and tools).
  std::optional<std::string> HostPath(std::string_view name);

  // A run over a share of a directory: a search in the directory of any of these host
  // paths shows only the files among them, and passes over the others as it passes over
  // a device; every name keeps the DOS name it has beside all of them. A search in
  // another directory is not changed, unless the list is empty: then none shows anything.
  void ShowOnly(const std::vector<std::string>& host_paths);

 private:
  // What a name is looked up for: a directory on the way, a file to open, search or
  // delete, or a file to create (which an alias of another file must not reach).
  enum class Purpose : std::uint8_t { kDirectory, kFile, kCreate };
  // A DOS name resolved on the host.
  struct Resolved {
    std::uint16_t error = 0;  // 3: drive or directory on the way missing; 5: refused
    char drive = 0;
    std::vector<std::string> components;  // host names below the drive's root
    bool exists = false;                  // the last component was found
    DirectoryTable* table = nullptr;      // the table the last component is in
    std::string dos;                      // the last component's DOS name, upper case
  };
  // What a DOS component names in one directory.
  struct Match {
    DirectoryTable::Entry* entry = nullptr;  // present or not; none for a new name
    std::string host;                        // the host name it stands for
    bool refused = false;                    // a create that would reach another file
  };
  // Where an alias the program was given came from: the host name's stem (up to its last
  // dot) and whether its extension is in lower case. Outputs named by the alias get host
  // names from the same stem in any directory.
  struct Origin {
    std::string stem;
    bool lower_extension = false;
  };

  Resolved Resolve(std::string_view name, Purpose purpose, bool fresh = false);
  Resolved ResolvePath(const DosWalk& walk, Purpose purpose, bool fresh);
  DirectoryTable& Table(const std::string& host_directory);
  Match LookUp(DirectoryTable& table, const std::string& component, Purpose purpose);
  Match Verified(DirectoryTable& table, const std::string& component, Purpose purpose);
  Match Give(DirectoryTable::Entry& entry, Purpose purpose);
  std::string HostPathOf(char drive, const std::vector<std::string>& components) const;
  std::uint16_t CreateHostFile(const std::string& path, int& fd, struct stat& st, bool& created);
  // False when the path is one this run created a file under and `st` is another file.
  bool LeadsToWhatWasCreated(const std::string& path, const struct stat& st) const;

  struct OpenFile {
    int fd = -1;
    Access access = Access::kRead;
    std::pair<dev_t, ino_t> inode;
    std::uint64_t position = 0;
    // A window of the file: [start, start + length). Left uninitialized: only the bytes
    // read or written into it are ever used, and zeroing 64 KiB per open costs more than
    // a short file's whole transfer.
    std::unique_ptr<char[]> buffer;
    std::uint64_t start = 0;
    std::size_t length = 0;       // valid bytes (read from the file or written)
    std::size_t dirty_begin = 0;  // written but not yet flushed: [dirty_begin, dirty_end)
    std::size_t dirty_end = 0;
    std::uint64_t generation = 0;  // of the inode when the window was last in step
    int failed_errno = 0;          // a delayed write that failed, not yet reported
  };
  bool Locate(const std::string& host_path, char& drive,
              std::vector<std::string>& components) const;
  std::string ShownName(char drive, const std::vector<std::string>& components);
  std::uint16_t Begin(int handle, OpenFile*& file, bool for_write);
  std::uint16_t ReportFailure(OpenFile& file, bool as_short_write);
  bool Flush(OpenFile& file);
  void Drop(OpenFile& file);
  void FlushAll();
  std::uint64_t& Generation(const OpenFile& file) { return generations_[file.inode]; }
  std::uint16_t Attach(int fd, Access access, const struct stat& st, int& handle);
  std::uint16_t ReadBuffered(OpenFile& file, char* out, std::uint32_t count, std::uint32_t& done);
  std::uint16_t WriteBuffered(OpenFile& file, const char* in, std::uint32_t count,
                              std::uint32_t& done);
  std::uint16_t WriteWindow(OpenFile& file, const char* in, std::uint32_t count,
                            std::uint32_t& done);

  DriveTable drives_;
  std::map<char, std::vector<std::string>> current_;  // host components per drive
  char current_drive_ = 'C';
  bool outside_drives_ = false;  // the working directory at start is on no drive
  std::vector<std::string> args_;
  std::string program_name_;       // ParamStr(0), seen at start
  std::string program_directory_;  // the host directory of the program's file
  std::map<int, OpenFile> files_;
  std::map<std::pair<dev_t, ino_t>, std::uint64_t> generations_;
  std::unordered_map<std::string, std::unique_ptr<DirectoryTable>> tables_;  // by host path
  std::unordered_map<std::string, Origin> origins_;  // by the alias's stem (up to its dot)
  // The files this run created, by host path. An open or delete of such a path reaches
  // only the very file created: after its directory was renamed or swapped (a symbolic
  // link pointed elsewhere), another file under the same path is refused.
  std::unordered_map<std::string, std::pair<dev_t, ino_t>> created_;
  // ShowOnly's names, by the (device, inode) of their directory; `show_only_` once it
  // was called.
  bool show_only_ = false;
  std::map<std::pair<dev_t, ino_t>, std::unordered_set<std::string>> shown_;
  bool ctrl_break_ = true;
  bool upper_memory_link_ = false;
};

}  // namespace host
