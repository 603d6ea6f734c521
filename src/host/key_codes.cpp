/*
 * Derives BIOS key codes from two parallel strings that spell out a US keyboard, where a
 * character's position is its scan code. Character and Ctrl+letter codes look that position up and
 * shift it into the high byte, while the keypad has a row of its own. Characters without a key
 * give 0.
 */
#include "host/key_codes.h"

#include <cstddef>
#include <string_view>

namespace host {

namespace {

using namespace std::string_view_literals;

// The characters of the US keyboard's keys, indexed by scan code, without and with Shift.
constexpr std::string_view kPlain =
    "\0\0"
    "1234567890-="
    "\0\0"
    "qwertyuiop[]"
    "\0\0"
    "asdfghjkl;'`"
    "\0"
    "\\zxcvbnm,./"sv;
// Must match kPlain position for position, since the index gives both the scan code and the Shift
// pairing: 't' and 'T' both sit at 20, which is 0x14.
constexpr std::string_view kShifted =
    "\0\0"
    "!@#$%^&*()_+"
    "\0\0"
    "QWERTYUIOP{}"
    "\0\0"
    "ASDFGHJKL:\"~"
    "\0"
    "|ZXCVBNM<>?"sv;
constexpr std::uint8_t kSpaceScan = 0x39;

std::uint8_t ScanCodeOf(char c) {
  if (c == '\0') return 0;
  std::size_t at = kPlain.find(c);
  if (at == std::string_view::npos) at = kShifted.find(c);
  return at == std::string_view::npos ? 0 : static_cast<std::uint8_t>(at);
}

}  // namespace

std::uint16_t CharacterKeyCode(char c) {
  if (c == ' ') return kSpaceScan << 8 | ' ';
  const std::uint8_t scan = ScanCodeOf(c);
  return scan ? static_cast<std::uint16_t>(scan << 8 | static_cast<std::uint8_t>(c)) : 0;
}

std::uint16_t CtrlLetterKeyCode(char letter) {
  const char upper = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 32) : letter;
  if (upper < 'A' || upper > 'Z') return 0;
  // Taking 64 from the upper-case letter gives the control character: 'T' is 0x54, so 0x14.
  return static_cast<std::uint16_t>(ScanCodeOf(upper) << 8 | (upper - 64));
}

std::uint16_t KeypadKeyCode(char c) {
  // Scan codes of the keypad's 7 8 9 - 4 5 6 + 1 2 3 0 . from 0x47 on.
  constexpr std::string_view kKeypad = "789-456+1230."sv;
  const std::size_t at = kKeypad.find(c);
  if (c != '\0' && at != std::string_view::npos)
    return static_cast<std::uint16_t>((0x47 + at) << 8 | static_cast<std::uint8_t>(c));
  switch (c) {
    case '*':
      return 0x372A;
    case '/':
      return 0x352F;
    case '\r':
      return kKeyEnter;
    default:
      return 0;
  }
}

// '1' at position 2 gives '!'; a character not in kPlain, such as a space or 'A', comes back
// unchanged.
char ShiftedCharacter(char unshifted) {
  const std::size_t at = kPlain.find(unshifted);
  return unshifted != '\0' && at != std::string_view::npos ? kShifted[at] : unshifted;
}

}  // namespace host
