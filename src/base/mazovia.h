// Texts are held in the Mazovia code page. Sources are UTF-8, so a Polish literal is
// written readably as Mz("Błąd numer: ") and turned into Mazovia bytes at compile time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

namespace mazovia_detail {

struct Letter {
  char32_t code_point;
  std::uint8_t mazovia;
};

// The 18 Polish letters at their Mazovia positions.
inline constexpr std::array<Letter, 18> kPolishLetters{{
    {U'Ą', 0x8F},
    {U'Ć', 0x95},
    {U'Ę', 0x90},
    {U'Ł', 0x9C},
    {U'Ń', 0xA5},
    {U'Ó', 0xA3},
    {U'Ś', 0x98},
    {U'Ż', 0xA1},
    {U'Ź', 0xA0},
    {U'ą', 0x86},
    {U'ć', 0x8D},
    {U'ę', 0x91},
    {U'ł', 0x92},
    {U'ń', 0xA4},
    {U'ó', 0xA2},
    {U'ś', 0x9E},
    {U'ż', 0xA7},
    {U'ź', 0xA6},
}};

// Code page 437 for the upper half, used for every byte that is not a Polish letter.
extern const std::array<char32_t, 128> kCp437Upper;

constexpr std::uint8_t FromCodePoint(char32_t cp) {
  if (cp < 0x80) return static_cast<std::uint8_t>(cp);
  for (const Letter& l : kPolishLetters)
    if (l.code_point == cp) return l.mazovia;
  // Only ASCII and the Polish letters may appear in a Mz() literal.
  throw "character outside ASCII and the Polish letters";
}

}  // namespace mazovia_detail

// A Mazovia text made at compile time. N bounds the byte count (the UTF-8 size).
template <std::size_t N>
struct MzText {
  std::array<char, N> bytes{};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {bytes.data(), size}; }
  constexpr operator std::string_view() const { return view(); }
};

template <std::size_t N>
consteval MzText<N> Mz(const char (&utf8)[N]) {
  MzText<N> out;
  std::size_t i = 0;
  while (i + 1 < N) {  // the last element is the terminating NUL
    const auto b = static_cast<unsigned char>(utf8[i]);
    char32_t cp = 0;
    if (b < 0x80) {
      cp = b;
      i += 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = (char32_t(b & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
      i += 2;
    } else {
      throw "only two-byte UTF-8 sequences are expected in Polish texts";
    }
    out.bytes[out.size++] = static_cast<char>(mazovia_detail::FromCodePoint(cp));
  }
  return out;
}

// Mazovia to UTF-8, for text that leaves for the host terminal.
std::string MazoviaToUtf8(std::string_view mazovia);
// UTF-8 to Mazovia at run time (test helpers and host input); unknown characters become '?'.
std::string Utf8ToMazovia(std::string_view utf8);

}  // namespace base
