/*
 * Keeps the list of targets and the current failure handler, and cuts fuzz inputs into parts and
 * values. Targets join through Register and a runner gets them from Targets. A failed comparison
 * goes through Fail to the handler set at that moment, by default one that ends the process.
 */
#include "fuzz_target.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

std::vector<Target>& Registry() {
  // Built on the first call, so a Register that runs during another source file's static
  // initialization finds the list ready.
  static std::vector<Target> targets;
  return targets;
}

void AbortOnFailure(std::string_view what) {
  std::fprintf(stderr, "fuzz oracle failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

FailureHandler failure_handler = AbortOnFailure;

// Bytes as C escapes, so that a message stays one readable line.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && c != '\\') {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

}  // namespace

bool Register(const char* name, Entry entry) {
  Registry().push_back({name, entry});
  return true;
}

const std::vector<Target>& Targets() {
  return Registry();
}

void Fail(std::string_view what) {
  failure_handler(what);
}

void SetFailureHandler(FailureHandler handler) {
  failure_handler = handler ? handler : AbortOnFailure;
}

void ExpectSame(std::string_view a, std::string_view b, std::string_view what) {
  if (a == b) return;
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  // Keeps up to 40 shared bytes before the difference: at 100, both excerpts start at 60. As at
  // never passes the shorter length, substr cannot start beyond either text.
  const std::size_t from = at > 40 ? at - 40 : 0;
  Fail(std::string(what) + " (differ at " + std::to_string(at) + "): ..." +
       Escaped(a.substr(from, 120)) + " != ..." + Escaped(b.substr(from, 120)));
}

std::vector<std::string> SplitParts(std::string_view input, std::size_t count) {
  std::vector<std::string> parts;
  while (parts.size() + 1 < count) {
    const std::size_t at = input.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    parts.emplace_back(input.substr(0, at));
    input.remove_prefix(at + kPartSeparator.size());
  }
  parts.emplace_back(input);
  // Pads with empty strings: "a@@@@b" with count 3 gives "a", "b" and "".
  parts.resize(count);
  return parts;
}

std::uint8_t Reader::Byte() {
  if (rest_.empty()) return 0;
  const auto b = static_cast<std::uint8_t>(rest_.front());
  rest_.remove_prefix(1);
  return b;
}

std::uint16_t Reader::U16() {
  // Read in its own statement because the operands of | have no fixed order; bytes 34 12 (hex)
  // give 0x1234.
  const std::uint16_t low = Byte();
  return static_cast<std::uint16_t>(low | Byte() << 8);
}

std::uint32_t Reader::U32() {
  const std::uint32_t low = U16();
  return low | static_cast<std::uint32_t>(U16()) << 16;
}

std::string Reader::Text(std::size_t max_length) {
  // The braced list is evaluated left to right, so rest_.size() is taken after the length byte is
  // gone.
  const std::size_t length = std::min<std::size_t>({Byte(), max_length, rest_.size()});
  std::string text(rest_.substr(0, length));
  rest_.remove_prefix(length);
  return text;
}

}  // namespace fuzz
