/*
 * Converts text between Mazovia bytes and UTF-8, one character at a time. ASCII passes through
 * unchanged; for the rest, both directions look in the Polish letter table first and fall back on
 * the code page 437 table. On the way to Mazovia, malformed bytes and characters found in neither
 * table become '?'.
 */
#include "base/mazovia.h"

namespace base {

namespace mazovia_detail {

// Indexed by byte value minus 0x80, so the order of the entries is itself the mapping, for both
// directions.
const std::array<char32_t, 128> kCp437Upper{
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U' ',
};

}  // namespace mazovia_detail

namespace {

// Writes at most three bytes, enough because both tables hold only code points below 0x10000; ą
// (0x105) becomes C4 85.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Needs b to be at least 0x80. Byte 0x86 matches ą in the Polish table, so the å at index 6 is not
// reached.
char32_t UpperHalf(std::uint8_t b) {
  for (const auto& l : mazovia_detail::kPolishLetters)
    if (l.mazovia == b) return l.code_point;
  return mazovia_detail::kCp437Upper[b - 0x80];
}

}  // namespace

std::string MazoviaToUtf8(std::string_view mazovia) {
  std::string out;
  out.reserve(mazovia.size() + 8);
  for (char c : mazovia) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for ASCII without this
    // cast.
    const auto b = static_cast<std::uint8_t>(c);
    AppendUtf8(out, b < 0x80 ? char32_t(b) : UpperHalf(b));
  }
  return out;
}

namespace {

// The code point that starts at utf8[i] and its length in bytes; a byte that begins no
// well-formed sequence (a stray continuation, a sequence cut short or overlong) is one
// character of its own that no table maps.
char32_t NextCodePoint(std::string_view utf8, std::size_t i, std::size_t& len) {
  constexpr char32_t kIllFormed = 0xFFFD;
  const auto b = static_cast<unsigned char>(utf8[i]);
  // Stays 1 on every failure, so the caller resumes at the very next byte: C4 followed by 'A'
  // gives '?' and then 'A'.
  len = 1;
  if (b < 0x80) return b;
  std::size_t need = 0;
  char32_t cp = 0;
  char32_t least = 0;
  if ((b & 0xE0) == 0xC0) {
    need = 1, cp = b & 0x1F, least = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    need = 2, cp = b & 0x0F, least = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    need = 3, cp = b & 0x07, least = 0x10000;
  } else {
    return kIllFormed;
  }
  if (i + need >= utf8.size()) return kIllFormed;
  for (std::size_t k = 1; k <= need; ++k) {
    const auto next = static_cast<unsigned char>(utf8[i + k]);
    if ((next & 0xC0) != 0x80) return kIllFormed;
    cp = (cp << 6) | (next & 0x3F);
  }
  // C0 80 decodes to 0, below the least value 0x80 for two bytes, and is refused as overlong.
  if (cp < least || cp > 0x10FFFF) return kIllFormed;
  len = need + 1;
  return cp;
}

}  // namespace

std::string Utf8ToMazovia(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t len = 1;
    const char32_t cp = NextCodePoint(utf8, i, len);
    i += len;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    char mapped = '?';
    for (const auto& l : mazovia_detail::kPolishLetters)
      if (l.code_point == cp) mapped = static_cast<char>(l.mazovia);
    // '?' doubles as the mark for not found, which works because every Polish letter maps to 0x80
    // or above.
    if (mapped == '?')
      for (std::size_t k = 0; k < 128; ++k)
        if (mazovia_detail::kCp437Upper[k] == cp) mapped = static_cast<char>(0x80 + k);
    out += mapped;
  }
  return out;
}

}  // namespace base
