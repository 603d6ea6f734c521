// Files that the Linux tools beside the program read and write by name, held to regular
// files: a directory, a FIFO or a device has no length to check a size against, may
// never end or may wait for a writer, and is no file of theirs to replace.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// What a file of this mode is, for a message: "a directory", "a FIFO", "a symbolic
// link" ...; only for one that is not a regular file.
std::string KindOfFile(mode_t mode);

// A regular file read by position. Its length is taken once, at the open.
class RegularFile {
 public:
  RegularFile() = default;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  // False, with the reason, for a file that cannot be opened or is no regular file. It
  // is looked at before it is opened (no device is opened at all) and again after (it
  // may have been replaced between); the open does not wait for a FIFO's writer.
  bool Open(const std::string& path, std::string& problem);

  std::uint64_t size() const { return size_; }

  // Reads `count` bytes at `offset`. False, with the reason, on a read error or when
  // the file ends first (it may have shrunk since the open).
  bool ReadAt(std::uint64_t offset, char* into, std::size_t count, std::string& problem) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace host
