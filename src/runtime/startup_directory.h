// The current directory at the moment the program started: the home of the boot log
// and of the decoder library, and the default of both directories of the settings.
// A drive's root is held as "C:" (no backslash), so directory + "\" + name never doubles
// the backslash. Captured once by the run sequence, read until the end.
#pragma once

#include "base/short_string.h"

namespace runtime {

extern base::ShortString<67> StartupDirectory;

}  // namespace runtime
