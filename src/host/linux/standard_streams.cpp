/*
 * Sends text through C stdio and flushes it after each call.
 */
#include "host/standard_streams.h"

#include <cstdio>

namespace host {

bool WriteStandardOutput(std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // The flush stands first so that it runs even after a short write.
  return std::fflush(stdout) == 0 && written;
}

void WriteStandardError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace host
