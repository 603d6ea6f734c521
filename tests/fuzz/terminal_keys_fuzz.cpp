// Bytes from a terminal or standard input as keys: every decoded key is a BIOS code a
// keyboard can give, every step takes at least one byte and no more than there are,
// and the reader behind a pipe gives the same keys as the decoder alone.
#include <unistd.h>

#include <set>
#include <string_view>

#include "fuzz_target.h"
#include "host/key_mapping.h"
#include "host/linux/terminal_keys.h"

namespace {

const std::set<std::uint16_t>& KnownKeys() {
  static const std::set<std::uint16_t> keys = [] {
    std::set<std::uint16_t> out{
        host::kKeyEscape, host::kKeyEnter,    host::kKeyBackspace, host::kKeyTab,
        host::kKeyF11,    host::kKeyF12,      host::kKeyHome,      host::kKeyUp,
        host::kKeyPageUp, host::kKeyLeft,     host::kKeyRight,     host::kKeyEnd,
        host::kKeyDown,   host::kKeyPageDown, host::kKeyInsert,    host::kKeyDelete};
    for (int f = 0; f < 10; ++f) out.insert(static_cast<std::uint16_t>(host::kKeyF1 + f * 0x100));
    for (char c = ' '; c < 0x7F; ++c)
      if (const std::uint16_t code = host::CharacterKeyCode(c)) out.insert(code);
    for (char c = 'A'; c <= 'Z'; ++c) out.insert(host::CtrlLetterKeyCode(c));
    for (const char c : std::string_view("0123456789.*-+/\r")) out.insert(host::KeypadKeyCode(c));
    return out;
  }();
  return keys;
}

std::vector<std::uint16_t> ThroughPipe(std::string_view bytes) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const ssize_t written = write(fds[1], bytes.data(), bytes.size());
  close(fds[1]);
  std::vector<std::uint16_t> keys;
  {
    host::TerminalKeys terminal(fds[0]);
    while (terminal.Available()) keys.push_back(terminal.Read());
    fuzz::Expect(terminal.Ended(), "standard input read to its end is not ended");
  }
  close(fds[0]);
  fuzz::Expect(written == static_cast<ssize_t>(bytes.size()), "the pipe took the bytes short");
  return keys;
}

}  // namespace

ZARYSEK_FUZZ_TARGET(terminal_keys) {
  std::vector<std::uint16_t> decoded;
  std::string_view rest = input;
  while (!rest.empty()) {
    const host::TerminalKey key = host::DecodeTerminalKey(rest);
    fuzz::Expect(key.consumed >= 1 && key.consumed <= rest.size(),
                 "a key takes no byte or more bytes than there are");
    fuzz::Expect(key.code == 0 || KnownKeys().contains(key.code),
                 "a key code no keyboard gives: " + std::to_string(key.code));
    if (key.code) decoded.push_back(key.code);
    rest.remove_prefix(std::min(key.consumed, rest.size()));
    if (key.consumed == 0) break;
  }
  // The reader decodes what one fill brings (4096 bytes at most) as the decoder does.
  if (input.size() < 4096)
    fuzz::Expect(ThroughPipe(input) == decoded, "the terminal reader and the decoder differ");
}
