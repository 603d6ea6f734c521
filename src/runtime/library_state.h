// State shared by the whole sound-file library (riff/ and soundfile/), and the hooks
// through which it reaches the program that uses it.
#pragma once

#include <cstdint>

#include "base/short_string.h"

namespace runtime {

// Result of the library's last file operation: 0 success, else the pending I/O error
// that GuardedIoResult returned, or 215 for a WAV format that is not recognised.
extern std::uint16_t LastFileError;
inline constexpr std::uint16_t kUnknownFormat = 215;

// Called between file steps of long work so that a host program can serve its screen
// or input. This program installs NoIdle.
using IdleProcedure = void (*)();
extern IdleProcedure IdleHook;
void NoIdle();

// Shows the error box for a file error code (with the code's message when the text is
// empty) and waits for the operator. The library itself has no screen: the program
// installs its own (ui's ShowErrorCode); until then nothing is shown.
using ErrorBoxProcedure = void (*)(std::int16_t code, const base::String255& text,
                                   const base::String255& second_line);
extern ErrorBoxProcedure ErrorBoxHook;
void NoErrorBox(std::int16_t code, const base::String255& text, const base::String255& second_line);

}  // namespace runtime
