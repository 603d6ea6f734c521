/*
 * Both loops keep one running count that advances the buffer and the file offset together, so a
 * short transfer resumes where it stopped; the descriptor's own position is neither used nor
 * moved.
 */
#include "host/linux/posix_io.h"

#include <unistd.h>

#include <cerrno>

namespace host {

bool WriteAll(int fd, const void* data, std::size_t count, std::uint64_t offset,
              std::size_t& written) {
  const auto* bytes = static_cast<const char*>(data);
  written = 0;
  while (written < count) {
    const ssize_t n =
        pwrite(fd, bytes + written, count - written, static_cast<off_t>(offset + written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of 0 sets no errno, so the code is supplied here.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

ssize_t ReadAll(int fd, void* data, std::size_t count, std::uint64_t offset) {
  auto* bytes = static_cast<char*>(data);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = pread(fd, bytes + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    // Unlike in WriteAll, the bytes moved before the failure are not reported.
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace host
