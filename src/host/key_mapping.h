// Keys from the bytes a terminal or standard input delivers, as BIOS keyboard codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/key_codes.h"

namespace host {

// One key from the front of bytes read from a terminal or standard input: ESC alone
// is Esc, ESC [ A and friends the cursor and function keys, ESC O M and the other keys
// of the application keypad the keypad's keys (ESC O M Enter), CR, LF and CR LF Enter,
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
