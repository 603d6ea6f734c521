// BIOS keyboard codes (scan code << 8 | character) for what the host's keyboards
// deliver: terminal bytes and escape sequences, and US-layout characters for the
// window's key events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host {

inline constexpr std::uint16_t kKeyEscape = 0x011B;
inline constexpr std::uint16_t kKeyEnter = 0x1C0D;
inline constexpr std::uint16_t kKeyBackspace = 0x0E08;
inline constexpr std::uint16_t kKeyTab = 0x0F09;
inline constexpr std::uint16_t kKeyF1 = 0x3B00;  // F2..F10 follow: 0x3C00..0x4400
inline constexpr std::uint16_t kKeyF11 = 0x8500;
inline constexpr std::uint16_t kKeyF12 = 0x8600;
inline constexpr std::uint16_t kKeyHome = 0x4700;
inline constexpr std::uint16_t kKeyUp = 0x4800;
inline constexpr std::uint16_t kKeyPageUp = 0x4900;
inline constexpr std::uint16_t kKeyLeft = 0x4B00;
inline constexpr std::uint16_t kKeyRight = 0x4D00;
inline constexpr std::uint16_t kKeyEnd = 0x4F00;
inline constexpr std::uint16_t kKeyDown = 0x5000;
inline constexpr std::uint16_t kKeyPageDown = 0x5100;
inline constexpr std::uint16_t kKeyInsert = 0x5200;
inline constexpr std::uint16_t kKeyDelete = 0x5300;

// A printable ASCII character typed on a US keyboard ('t' 0x1474, 'T' 0x1454); 0 when
// no key gives it.
std::uint16_t CharacterKeyCode(char c);
// Ctrl with a letter (either case): 'T' 0x1414; 0 for anything else.
std::uint16_t CtrlLetterKeyCode(char letter);
// The character a US keyboard gives for the key of `unshifted` with Shift held.
char ShiftedCharacter(char unshifted);

// One key from the front of bytes read from a terminal or standard input: ESC alone
// is Esc, ESC [ A and friends the cursor and function keys, CR, LF and CR LF Enter,
// the other bytes 0x01..0x1A Ctrl+letter. On a terminal an ESC that arrived together
// with another byte is Alt with that key (Alt+T 0x1400), as terminals send it; on a
// pipe the two are Esc and the key. `code` 0: bytes without a key (unknown sequences,
// non-ASCII), skipped.
struct TerminalKey {
  std::uint16_t code = 0;
  std::size_t consumed = 0;  // at least 1 for non-empty input
};
enum class KeySource : std::uint8_t { kPipe, kTerminal };
TerminalKey DecodeTerminalKey(std::string_view bytes, KeySource source = KeySource::kPipe);

}  // namespace host
