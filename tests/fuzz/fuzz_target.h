// The fuzz targets' common frame: a registry of entry points (one libFuzzer binary per
// target, and one replay runner in the normal test suite that feeds every file of the
// corpus and regression directories through the same entries), the oracle check, and
// a way to take an input apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

using Entry = void (*)(std::string_view input);

struct Target {
  std::string name;
  Entry entry;
};

bool Register(const char* name, Entry entry);
const std::vector<Target>& Targets();

// An oracle that does not hold. Under libFuzzer it prints the message and aborts, so
// that the input is kept as a crash; the replay runner reports a test failure instead.
void Fail(std::string_view what);
using FailureHandler = void (*)(std::string_view what);
void SetFailureHandler(FailureHandler handler);

inline void Expect(bool holds, std::string_view what) {
  if (!holds) Fail(what);
}
// "what: <a> != <b>", the texts shown from their first difference.
void ExpectSame(std::string_view a, std::string_view b, std::string_view what);

// An input split at each "@@@@" into at most `count` parts (the last takes the rest);
// missing parts are empty.
std::vector<std::string> SplitParts(std::string_view input, std::size_t count);
inline constexpr std::string_view kPartSeparator = "@@@@";

// Numbers and texts taken from the front of a byte string; 0 and "" once it is used up.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}
  std::uint8_t Byte();
  std::uint16_t U16();
  std::uint32_t U32();
  std::string Text(std::size_t max_length);  // a length byte (cut to max), then the bytes
  std::string_view Rest() const { return rest_; }
  bool Empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

}  // namespace fuzz

// Defines a target's entry and registers it under its name (fuzz_<name> is its binary).
#define ZARYSEK_FUZZ_TARGET(name)                             \
  static void FuzzEntry_##name(std::string_view input);       \
  [[maybe_unused]] static const bool fuzz_registered_##name = \
      ::fuzz::Register(#name, FuzzEntry_##name);              \
  static void FuzzEntry_##name(std::string_view input)
