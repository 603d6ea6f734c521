// The run-time's end: exit procedures, run-time errors and the fatal end.
//
// Whatever ends the program with an error number (a run-time error or an explicit end)
// stores the number in ErrorNumber and runs the exit procedure in force (ExitProc). The
// start-up diagnostics install the program's error exit procedure there; the program's
// own ends (the normal end, FatalError) put the saved one back first, so that it does
// not run. Every end leaves the process with exit code 0.
#pragma once

#include <cstdint>

#include "base/short_string.h"

namespace runtime {

using ExitProcedure = void (*)();

extern ExitProcedure ExitProc;       // run by the run-time's end; null: none
extern ExitProcedure SavedExitProc;  // the one in force before the program's own
extern std::uint16_t ErrorNumber;    // the number the run-time holds at its end

// Run-time error numbers.
inline constexpr std::uint16_t kDivisionByZero = 200;
inline constexpr std::uint16_t kRangeError = 201;
inline constexpr std::uint16_t kHeapOverflow = 203;
inline constexpr std::uint16_t kInvalidMemoryAccess = 216;

// Current := saved.
void RestoreExitProcedure();

// Leaves graphics for the text screen with the mouse and vector 0x1F put back. The
// folders below the screen cannot reach it, so the program installs it (ui's
// LeaveScreen); until then it does nothing.
using ScreenEndProcedure = void (*)();
extern ScreenEndProcedure ScreenEndHook;
void NoScreenEnd();

// Text mode (ScreenEndHook), the exit procedure put back, the message logged and shown
// on row 11 for three seconds, exit code 0.
[[noreturn]] void FatalError(const base::String255& message);
// The message in the boot log, then centred on row 11 of the cleared text screen, for
// 3000 ms.
void ShowFatalMessage(const base::String255& message);

// Ends the program with that error number through the exit procedure in force (the
// decoder library not answering its reset ends with 0). Without one the process just
// ends.
[[noreturn]] void EndWithErrorNumber(std::uint16_t number);
// The run-time's errors, for the program's own checks: a value out of its range (201)
// and a heap block that cannot be had (203).
[[noreturn]] void RangeError();
[[noreturn]] void HeapError();
// What the run-time writes for a run-time error when no exit procedure is in force.
void WriteRunTimeReport(std::uint16_t number);
// Leaves the process with exit code 0.
[[noreturn]] void EndProcess();

}  // namespace runtime
