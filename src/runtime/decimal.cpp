/*
 * Parses digit by digit into a 64-bit magnitude and applies the sign last, writing value only on
 * success after zeroing it.
 */
#include "runtime/decimal.h"

#include <cstdint>

namespace runtime {

bool DecimalValue(std::string_view text, std::int32_t& value) {
  value = 0;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    // Lets 2147483648 through for the negative end; without a minus the later test refuses it.
    if (magnitude > std::int64_t{INT32_MAX} + 1) return false;
  }
  const std::int64_t signed_value = negative ? -magnitude : magnitude;
  if (signed_value > INT32_MAX) return false;
  value = static_cast<std::int32_t>(signed_value);
  return true;
}

}  // namespace runtime
