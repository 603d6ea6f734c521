// Shared set-up of the INI and settings tests: a fake machine and INI texts.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "fakes/fake_machine.h"

namespace driver_test {

// The lines joined with CR LF, as a DOS editor writes them.
inline std::string IniText(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) (text += line) += "\r\n";
  return text;
}

// Whether any console call (a dialog's line or its mirror) holds the text.
inline bool ConsoleShows(const fakes::FakeConsole& console, std::string_view text) {
  for (const std::string& entry : console.log)
    if (entry.find(text) != std::string::npos) return true;
  return false;
}

inline constexpr std::string_view kOwnHeader[] = {"[Nazwa programu]", "Nazwa=ORVAKONWERTER"};

}  // namespace driver_test
