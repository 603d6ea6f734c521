// What the program says about itself before it starts anything: its version line (also
// the second line of the title block) and, for --help, a short usage.
#pragma once

#include <optional>
#include <string_view>

namespace driver {

inline constexpr std::string_view kVersionLine = "Wersja 1.0 z 2003.05.27";

// The text that answers --help or --version, UTF-8 and ending in a newline; empty for
// any other parameter, which keeps its meaning (an INI file's name, or a run that
// converts nothing). No INI file is named like these options.
std::string_view InformationFor(std::string_view parameter);
// Prints that text to standard output when the first parameter asks for it, and gives
// the exit code (0, or 1 when standard output refuses it); nothing otherwise.
std::optional<int> AnswerInformationOption(int argc, char** argv);

}  // namespace driver
