/*
 * Makes upper-case copies of texts and formats numbers right-aligned.
 */
#include "base/text.h"

namespace base {

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAsciiChar(c);
  return out;
}

std::string NumberText(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  // Compared as signed, so a negative width adds no blanks.
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  return digits;
}

}  // namespace base
