// The current directory at the moment the program started: the home of the boot log
// and of the decoder library, and the default of both directories of the settings.
// A drive's root is held as "C:" (no backslash), so directory + "\" + name never doubles
// the backslash. Captured once by the run sequence, read until the end.
#pragma once

#include "base/short_string.h"
#include "host/dos.h"

namespace runtime {

extern base::ShortString<255> StartupDirectory;

// The longest start-up directory the program can work in: every name it builds in it is
// the directory, a backslash and an 8.3 name (ORVABOOT.TXT, DAZ_ADE2.BIN, the outputs),
// and that must fit the longest DOS name.
inline constexpr std::size_t kLongestStartupDirectory = host::kLongestDosName - 13;

}  // namespace runtime
