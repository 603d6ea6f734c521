// State shared by the whole sound-file library (this folder and soundfile/).
#pragma once

#include <cstdint>

namespace riff {

// Result of the library's last file operation: 0 success, else the pending I/O error
// that GuardedIoResult returned, or 215 for a WAV format that is not recognised.
extern std::uint16_t LastFileError;
inline constexpr std::uint16_t kUnknownFormat = 215;

// Called between file steps of long work so that a host program can serve its screen
// or input. This program installs NoIdle.
using IdleProcedure = void (*)();
extern IdleProcedure IdleHook;
void NoIdle();

}  // namespace riff
