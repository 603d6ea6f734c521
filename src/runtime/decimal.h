// Decimal texts as the sound library's files hold them.
#pragma once

#include <cstdint>
#include <string_view>

namespace runtime {

// A whole 32-bit number: leading blanks, an optional sign, then only digits. False,
// with value 0, for anything else (empty, trailing characters, out of range).
bool DecimalValue(std::string_view text, std::int32_t& value);

}  // namespace runtime
