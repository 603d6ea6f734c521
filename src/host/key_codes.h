// BIOS keyboard codes (scan code << 8 | character) of the keys the program knows, and
// the US layout that gives characters and Ctrl+letter their codes. The host's keyboards
// deliver these codes and the program's dialogs test them.
#pragma once

#include <cstdint>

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
// A key of the numeric keypad, named by the character it types with Num Lock on
// ('0'..'9', '.', '*', '-', '+', '/'; '\r' its Enter), as the BIOS gives it: the
// keypad's scan code with the character ('7' 0x4737, '+' 0x4E2B); Enter is Enter. 0 for
// other characters.
std::uint16_t KeypadKeyCode(char c);
// The character a US keyboard gives for the key of `unshifted` with Shift held.
char ShiftedCharacter(char unshifted);

}  // namespace host
