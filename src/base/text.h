// Small text helpers shared by every folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/short_string.h"

namespace base {

// Converts a to z into A to Z in place; every other byte, Polish letters included, stays.
template <std::size_t N>
constexpr void UpperCaseText(ShortString<N>& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}
std::string UpperCased(std::string_view text);

// Removes blanks (0x20 only; a tab stays) at the end, then at the start.
template <std::size_t N>
constexpr void TrimSpaces(ShortString<N>& text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  std::size_t start = 0;
  while (start < end && text[start] == ' ') ++start;
  text = text.view().substr(start, end - start);
}

// The number in decimal, right-aligned with leading blanks in a field of `width`;
// a longer number is written in full. Width 0 gives the digits alone.
std::string NumberText(std::int64_t value, int width = 0);

}  // namespace base
