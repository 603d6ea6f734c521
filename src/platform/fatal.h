// Fatal errors, the exit procedure for run-time errors, and the two-tone error signal.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Text mode, the message logged and shown on row 11 for three seconds, exit code 0.
[[noreturn]] void FatalError(std::string_view message);
// 300 Hz for 100 ms, then 200 Hz for 200 ms; returns when the tone has ended.
void ErrorTone();
// Ends the program as a run-time error with that number would (the decoder library
// not answering its reset ends with 0).
[[noreturn]] void EndWithErrorNumber(std::uint16_t number);

}  // namespace platform
