#include "host/key_mapping.h"

#include <algorithm>

namespace host {

namespace {

// ESC [ <number> ~ keys.
std::uint16_t TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return kKeyHome;
    case 2:
      return kKeyInsert;
    case 3:
      return kKeyDelete;
    case 4:
    case 8:
      return kKeyEnd;
    case 5:
      return kKeyPageUp;
    case 6:
      return kKeyPageDown;
    case 23:
      return kKeyF11;
    case 24:
      return kKeyF12;
    default:
      break;
  }
  if (number >= 11 && number <= 15)
    return static_cast<std::uint16_t>(kKeyF1 + (number - 11) * 0x100);
  if (number >= 17 && number <= 21)
    return static_cast<std::uint16_t>(kKeyF1 + (number - 12) * 0x100);
  return 0;
}

// The final letter of ESC [ ... or ESC O ...
std::uint16_t LetterKey(char final) {
  switch (final) {
    case 'A':
      return kKeyUp;
    case 'B':
      return kKeyDown;
    case 'C':
      return kKeyRight;
    case 'D':
      return kKeyLeft;
    case 'H':
      return kKeyHome;
    case 'F':
      return kKeyEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<std::uint16_t>(kKeyF1 + (final - 'P') * 0x100);
    default:
      return 0;
  }
}

// The final letter of ESC O in application keypad mode: the keypad's keys with Num
// Lock on (ESC O p..y the digits, ESC O M its Enter), '=' and ',' of keypads that have
// them as the main keys.
std::uint16_t ApplicationKeypadKey(char final) {
  if (final >= 'p' && final <= 'y') return KeypadKeyCode(static_cast<char>('0' + (final - 'p')));
  switch (final) {
    case 'M':
      return KeypadKeyCode('\r');
    case 'j':
      return KeypadKeyCode('*');
    case 'k':
      return KeypadKeyCode('+');
    case 'm':
      return KeypadKeyCode('-');
    case 'n':
      return KeypadKeyCode('.');
    case 'o':
      return KeypadKeyCode('/');
    case 'l':
      return CharacterKeyCode(',');
    case 'X':
      return CharacterKeyCode('=');
    default:
      return 0;
  }
}

// bytes[0] is ESC and bytes[1] '[' or 'O'. An unfinished sequence is a lone Esc.
TerminalKey DecodeEscapeSequence(std::string_view bytes) {
  if (bytes[1] == '[' && bytes.size() >= 3 && bytes[2] == '[') {  // the Linux console's F1..F5
    if (bytes.size() < 4) return {kKeyEscape, 1};
    const char key = bytes[3];
    return {key >= 'A' && key <= 'E' ? static_cast<std::uint16_t>(kKeyF1 + (key - 'A') * 0x100)
                                     : std::uint16_t{0},
            4};
  }
  int number = 0;
  std::size_t i = 2;
  // The first number names the key; modifiers may follow after a ';'. Any number of
  // digits may come: the value stops growing past every key's number.
  constexpr int kNoKeyNumber = 10000;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
    number = std::min(number * 10 + (bytes[i] - '0'), kNoKeyNumber);
    ++i;
  }
  while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
  if (i >= bytes.size()) return {kKeyEscape, 1};
  const char final = bytes[i];
  if (final < 0x40 || final > 0x7E) return {kKeyEscape, 1};
  if (final == '~') return {TildeKey(number), i + 1};
  if (bytes[1] == 'O' && i == 2) {
    if (const std::uint16_t keypad = ApplicationKeypadKey(final)) return {keypad, 3};
  }
  return {LetterKey(final), i + 1};
}

// Alt with a letter or a digit key, as the BIOS gives it: no character, the scan code
// (0x78..0x81 for the digits 1..9 and 0); 0 for other keys.
std::uint16_t AltKeyCode(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (c >= 'a' && c <= 'z') return static_cast<std::uint16_t>(CharacterKeyCode(c) & 0xFF00);
  if (c >= '1' && c <= '9') return static_cast<std::uint16_t>((0x78 + (c - '1')) << 8);
  if (c == '0') return 0x8100;
  return 0;
}

std::size_t Utf8Length(std::string_view bytes) {
  std::size_t length = 1;
  while (length < bytes.size() && length < 4 && (bytes[length] & 0xC0) == 0x80) ++length;
  return length;
}

}  // namespace

TerminalKey DecodeTerminalKey(std::string_view bytes, KeySource source) {
  if (bytes.empty()) return {};
  const auto first = static_cast<std::uint8_t>(bytes[0]);
  if (first == 0x1B) {
    if (bytes.size() >= 2 && (bytes[1] == '[' || bytes[1] == 'O'))
      return DecodeEscapeSequence(bytes);
    // Alt+key; an ESC before another ESC is Esc itself.
    if (source == KeySource::kTerminal && bytes.size() >= 2 && bytes[1] != 0x1B)
      return {AltKeyCode(bytes[1]), 2};
    return {kKeyEscape, 1};
  }
  if (first == '\r') return {kKeyEnter, bytes.size() >= 2 && bytes[1] == '\n' ? 2u : 1u};
  if (first == '\n') return {kKeyEnter, 1};
  if (first == '\t') return {kKeyTab, 1};
  if (first == 0x7F) return {kKeyBackspace, 1};
  if (first >= 0x01 && first <= 0x1A) return {CtrlLetterKeyCode(static_cast<char>('@' + first)), 1};
  if (first >= 0x80) return {0, Utf8Length(bytes)};
  return {CharacterKeyCode(static_cast<char>(first)), 1};
}

}  // namespace host
