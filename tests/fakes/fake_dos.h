// An in-memory DOS for unit tests: drives (C: from the start), directories and files
// under case-insensitive names (\ or / separators, a current directory per drive),
// read-only files, a sorted directory search with the attribute filter, a settable
// date and free memory, parameters, and knobs that make the next calls fail.
//
// Names are stored in the case they were given; the search shows them upper-cased, as
// DOS does, long names as their 8.3 aliases (which open them again). A wildcard pattern
// matches a name only when the name itself matches it; names longer than the longest
// DOS name are "path not found". Handles start at 5. Every call is logged (see `log`).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos.h"

namespace fakes {

class FakeDos : public host::Dos {
 public:
  FakeDos();
  ~FakeDos() override;
  FakeDos(const FakeDos&) = delete;
  FakeDos& operator=(const FakeDos&) = delete;

  // host::Dos
  std::uint16_t Create(std::string_view name, int& handle) override;
  std::uint16_t Open(std::string_view name, host::Access access, int& handle) override;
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
                          host::SearchRec& search) override;
  std::uint16_t FindNext(host::SearchRec& search) override;
  std::string CurrentDirectory() override;
  std::uint16_t ChangeDirectory(std::string_view path) override;
  host::Date Today() override { return date; }
  void SetCtrlBreak(bool on) override { ctrl_break = on; }
  bool CtrlBreak() const override { return ctrl_break; }
  void SetUpperMemoryLink(bool linked) override { upper_memory_link = linked; }
  bool UpperMemoryLink() const override { return upper_memory_link; }
  std::uint64_t MaxAvail() override { return max_avail; }
  std::uint64_t MemAvail() override { return mem_avail; }
  void* Allocate(std::uint32_t size) override;
  void Free(void* block, std::uint32_t size) override;
  // ParamStr(0)'s directory with the relative path applied, upper-cased.
  std::string InstalledFileName(std::string_view relative) override;
  // False for a handle of a file named in `untrusted_code`.
  bool MayRunAsCode(int handle) override;
  int ParamCount() const override { return static_cast<int>(params.size()); }
  std::string ParamStr(int index) const override;
  // Logs "Exit <code>" and throws host::ProcessExit{code}.
  [[noreturn]] void Exit(std::uint16_t code) override;

  // Test set-up and inspection. Missing parent directories are made on the way.
  void AddDrive(char letter);
  void AddDirectory(std::string_view name);
  void AddFile(std::string_view name, std::string_view bytes,
               std::uint8_t attributes = host::attr::kArchive);
  std::optional<std::string> FileBytes(std::string_view name) const;
  void SetReadOnly(std::string_view name, bool read_only = true);
  void SetAttributes(std::string_view name, std::uint8_t attributes);
  bool Exists(std::string_view name) const;  // file or directory
  int OpenHandles() const { return static_cast<int>(handles_.size()); }

  // Error injection: the nth call of that kind from now on (1 = the next one) fails
  // with `code` and does nothing else (a read or write then reports 0 bytes done).
  enum class Call { kCreate, kOpen, kClose, kRead, kWrite, kSeek, kSize, kTruncate, kDelete };
  void FailCall(Call call, int nth, std::uint16_t code);

  // When set, the bytes left on the disk: a write that would grow the files beyond it
  // is short (fewer bytes done, no error), as on a full DOS disk. Shrinking gives back.
  std::optional<std::uint64_t> disk_free;

  // One line per call: "Create C:\X.WAV", "Open C:\X.MP2 0" (access), "Close 5",
  // "Read 5 2048", "Write 5 4608", "Seek 5 0", "Tell 5", "Size 5", "Truncate 5",
  // "Delete NAME", "FindFirst *.MP2 32", "FindNext", "ChangeDirectory C:\X",
  // "Allocate 1000", "Free 1000", "Exit 0". Names as the caller gave them.
  std::vector<std::string> log;

  host::Date date{2024, 3, 15, 5};
  std::uint64_t mem_avail = 512000;              // MemAvail; Allocate takes from it
  std::uint64_t max_avail = 512000;              // MaxAvail; Allocate fails above it
  std::map<void*, std::uint32_t> allocations;    // live blocks and their sizes
  std::vector<std::string> params;               // ParamStr(1) is params[0]
  std::string program_name = "C:\\ZARYSEK.EXE";  // ParamStr(0)
  std::vector<std::string> untrusted_code;       // full names, MayRunAsCode refuses them
  bool ctrl_break = true;
  bool upper_memory_link = false;

 private:
  struct Node {
    std::string name;  // last component as it was given
    bool directory = false;
    std::uint8_t attributes = 0;
    std::string bytes;
  };
  struct Handle {
    std::string key;
    host::Access access = host::Access::kRead;
    std::uint32_t position = 0;
  };
  struct Resolved {
    std::uint16_t error = 0;  // 3 when the path does not lead to a directory
    std::string key;          // upper-case full name, "C:\" for a root
    std::string last;         // last component as given (empty for a root or a bare drive)
    char drive = 0;
    std::vector<std::string> components;
  };
  struct Injected {
    Call call;
    int countdown;
    std::uint16_t code;
  };

  // `aliases`: the last component may be a long name's alias.
  Resolved Resolve(std::string_view name, bool aliases = true) const;
  // The entries of a directory: their keys and DOS names (aliases for long names).
  std::vector<std::pair<std::string, std::string>> Children(const std::string& parent_key) const;
  Node* Find(const std::string& key);
  const Node* Find(const std::string& key) const;
  Handle* FindHandle(int handle);
  bool Injects(Call call, std::uint16_t& code);
  void MakeDirectories(const Resolved& where);
  void Resize(Node& node, std::size_t size);

  std::map<std::string, Node> nodes_;
  std::map<int, Handle> handles_;
  std::map<char, std::vector<std::string>> current_;  // per drive, upper-case components
  char current_drive_ = 'C';
  std::vector<Injected> injected_;
};

}  // namespace fakes
