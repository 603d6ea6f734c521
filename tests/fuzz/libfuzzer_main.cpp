// The libFuzzer entry of one target binary: each binary links exactly one target.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& targets = fuzz::Targets();
  if (targets.size() != 1) {
    std::fprintf(stderr, "a fuzz binary must hold exactly one target, not %zu\n", targets.size());
    std::abort();
  }
  targets.front().entry({reinterpret_cast<const char*>(data), size});
  return 0;
}
