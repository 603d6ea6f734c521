// Small text helpers shared by every folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/short_string.h"

namespace base {

// The program's one upper-casing, for its own texts (Mazovia) and for DOS and host names
// alike: a to z become A to Z, every other byte stays, so the Polish letters of either
// code page and the bytes of UTF-8 names are left as they are.
constexpr char UpperAsciiChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
// In place.
template <std::size_t N>
constexpr void UpperCaseText(ShortString<N>& text) {
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = UpperAsciiChar(text[i]);
}
// A copy.
std::string UpperAscii(std::string_view text);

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
