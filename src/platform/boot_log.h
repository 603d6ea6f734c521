// The boot log ORVABOOT.TXT in the start-up directory: one line per event, appended.
#pragma once

#include <string_view>

namespace platform {

// Appends the line and CR LF; a log that cannot be written loses the line silently.
void LogBootLine(std::string_view line);

}  // namespace platform
