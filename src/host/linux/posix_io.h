// Whole reads and writes over POSIX descriptors: a call may move fewer bytes than asked,
// or be cut short by a signal, and neither is a failure.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace host {

// pwrite until all `count` bytes are written at `offset`, counting them in `written`;
// false with errno set on a failure or a full disk (ENOSPC when nothing more goes in).
bool WriteAll(int fd, const void* data, std::size_t count, std::uint64_t offset,
              std::size_t& written);

// pread until `count` bytes or the end of the file; -1 with errno on a failure.
ssize_t ReadAll(int fd, void* data, std::size_t count, std::uint64_t offset);

}  // namespace host
