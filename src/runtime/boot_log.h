// The boot log ORVABOOT.TXT in the start-up directory: one line per event, appended,
// the file opened and closed for every line.
#pragma once

#include "base/short_string.h"

namespace runtime {

// Appends the line and CR LF; a log that cannot be written loses the line silently, and
// without a start-up directory there is no log.
void LogBootLine(const base::String255& line);

}  // namespace runtime
