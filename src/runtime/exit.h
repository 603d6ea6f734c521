// Fatal errors, the exit procedure for run-time errors, and the two-tone error signal.
//
// The run-time's end: whatever ends the program with an error number (a run-time error
// or an explicit end) stores the number in ErrorNumber and runs the exit procedure in
// force (ExitProc). StartupDiagnostics installs ErrorExitProcedure there; the program's
// own ends (the normal end, FatalError) put the saved one back first, so that it does
// not run. Every end leaves the process with exit code 0.
#pragma once

#include <cstdint>

#include "base/short_string.h"

namespace platform {

using ExitProcedure = void (*)();

extern ExitProcedure ExitProc;       // run by the run-time's end; null: none
extern ExitProcedure SavedExitProc;  // the one in force before ErrorExitProcedure
extern std::uint16_t ErrorNumber;    // the number the run-time holds at its end

// Run-time error numbers.
inline constexpr std::uint16_t kDivisionByZero = 200;
inline constexpr std::uint16_t kRangeError = 201;
inline constexpr std::uint16_t kHeapOverflow = 203;
inline constexpr std::uint16_t kInvalidMemoryAccess = 216;

// Saved := current, current := ErrorExitProcedure.
void InstallErrorExitProcedure();
// Current := saved.
void RestoreExitProcedure();

// Text mode, the exit procedure put back, the mouse and vector 0x1F restored, the
// message logged and shown on row 11 for three seconds, exit code 0.
[[noreturn]] void FatalError(const base::String255& message);
// The message in the boot log, then centred on row 11 of the cleared text screen, for
// 3000 ms.
void ShowFatalMessage(const base::String255& message);
// The tone, text mode, the mouse and vector restored, "Błąd numer: " with ErrorNumber
// and the apology; exit code 0 and no run-time report.
[[noreturn]] void ErrorExitProcedure();
// 300 Hz for 100 ms, then 200 Hz for 200 ms; returns when the tone has ended.
void ErrorTone();

// Ends the program with that error number through the exit procedure in force (the
// decoder library not answering its reset ends with 0, a graphics driver that cannot
// be registered with 1). Without one the process just ends.
[[noreturn]] void EndWithErrorNumber(std::uint16_t number);
// The run-time's errors, for the program's own checks: a value out of its range (201)
// and a heap block that cannot be had (203).
[[noreturn]] void RangeError();
[[noreturn]] void HeapError();
// A run-time error caught by the host (a signal): the same report as
// ErrorExitProcedure without ending; the host then ends the process.
void ReportCaughtRunTimeError(std::uint16_t number);

// Lets integer division by zero, invalid memory accesses and a failing operator new
// reach the exit procedure as run-time errors 200, 216 and 203. Called once by main.
void CatchRunTimeErrors();

}  // namespace platform
