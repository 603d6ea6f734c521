/*
 * Reads regular files by position and words the reasons for failure. Open must succeed before
 * ReadAt, which works on the descriptor that Open stores and the destructor closes. KindOfFile
 * turns a mode into the phrase the refusals end with.
 */
#include "host/emulation/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

// Must run right after the failing call, since a later one may change errno.
std::string CannotRead() {
  return std::string("cannot be read: ") + std::strerror(errno);
}

bool NotRegular(mode_t mode, std::string& problem) {
  problem = "not a regular file but " + KindOfFile(mode);
  return false;
}

}  // namespace

std::string KindOfFile(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something else";
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) close(fd_);
}

bool RegularFile::Open(const std::string& path, std::string& problem) {
  // stat follows symbolic links, so a link to a regular file is accepted.
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    problem = CannotRead();
    return false;
  }
  if (!S_ISREG(status.st_mode)) return NotRegular(status.st_mode, problem);
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0 || fstat(fd_, &status) != 0) {
    problem = CannotRead();
    return false;
  }
  if (!S_ISREG(status.st_mode)) return NotRegular(status.st_mode, problem);
  // The size comes from the fstat of the open descriptor, not from the earlier look at the path.
  size_ = static_cast<std::uint64_t>(status.st_size);
  return true;
}

bool RegularFile::ReadAt(std::uint64_t offset, char* into, std::size_t count,
                         std::string& problem) const {
  // pread may return fewer bytes than asked: with 100 wanted and 60 got, the next round asks for
  // 40 at offset + 60.
  while (count > 0) {
    const ssize_t got = pread(fd_, into, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      problem = got < 0 ? CannotRead() : "cut short: it ended while it was read";
      return false;
    }
    into += got;
    offset += static_cast<std::uint64_t>(got);
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace host
