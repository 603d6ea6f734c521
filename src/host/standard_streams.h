// The process's standard output and standard error as plain byte streams, for what is
// printed without the machine: the answers to --help and --version.
//
// The host provides both as functions, not as a machine service: the bytes written as
// they are, whole where the stream takes them, and a closed pipe only a lost write.
#pragma once

#include <string_view>

namespace host {

// False when not all of it reached standard output (a closed pipe, a full disk).
bool WriteStandardOutput(std::string_view text);
void WriteStandardError(std::string_view text);

}  // namespace host
