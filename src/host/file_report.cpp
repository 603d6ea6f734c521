/*
 * Turns lists of byte strings into single tab-separated lines and back. JoinReportFields escapes
 * each field, so a raw tab in a line is always a separator and a line break never occurs inside
 * one. SplitReportLine cuts at the tabs first and unescapes afterwards; one malformed escape
 * rejects the whole line.
 */
#include "host/file_report.h"

namespace host {

namespace {

// The length of the valid UTF-8 character at `at` (no overlong form, no surrogate,
// nothing above U+10FFFF), 0 when the bytes there are none.
std::size_t Utf8Length(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  // Bounds for the second byte only, narrowed by four leads: E0 and F0 would otherwise allow
  // overlong forms, ED surrogates, and F4 values above U+10FFFF. Later bytes take the full 80..BF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

// Lowercase digits only, as EscapeReportField writes them; -1 for anything else.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EscapeReportField(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c >= 0x20 && c < 0x7F) {
      // Valid UTF-8 is copied whole, while a stray byte is escaped alone: C5 82 stays as it is,
      // but 82 without its lead becomes \x82.
      out += static_cast<char>(c);
    } else if (const std::size_t length = c >= 0x80 ? Utf8Length(bytes, i) : 0; length > 0) {
      out.append(bytes.substr(i, length));
      i += length;
      continue;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
    ++i;
  }
  return out;
}

std::optional<std::string> UnescapeReportField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    // A backslash at the very end has nothing to escape.
    if (++i == field.size()) return std::nullopt;
    switch (field[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 'x': {
        // i stands on the 'x', so both digits must lie at i + 1 and i + 2. For \x1b they give 1 *
        // 16 + 11 = 27.
        if (i + 2 >= field.size()) return std::nullopt;
        const int high = HexValue(field[i + 1]);
        const int low = HexValue(field[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

std::string JoinReportFields(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    line += EscapeReportField(fields[i]);
  }
  return line;
}

std::optional<std::vector<std::string>> SplitReportLine(std::string_view line) {
  std::vector<std::string> fields;
  // Ends only at a field with no tab after it, so an empty line gives one empty field and a
  // trailing tab adds an empty last one.
  for (std::size_t from = 0;;) {
    const std::size_t tab = line.find('\t', from);
    // Without a further tab, the count is huge and substr stops at the end of the line.
    std::optional<std::string> field = UnescapeReportField(line.substr(from, tab - from));
    if (!field) return std::nullopt;
    fields.push_back(std::move(*field));
    if (tab == std::string_view::npos) return fields;
    from = tab + 1;
  }
}

}  // namespace host
