// The program's error exit procedure: the report of a run-time error, or of an end with
// an error number, on the text screen. The start-up diagnostics install it in the
// run-time's ExitProc.
#pragma once

#include <cstdint>

namespace driver {

// Saved := current, current := ErrorExitProcedure.
void InstallErrorExitProcedure();
// The tone, text mode, the mouse and vector restored, "Błąd numer: " with ErrorNumber
// and the apology; exit code 0 and no run-time report.
[[noreturn]] void ErrorExitProcedure();
// A run-time error caught by the host (a signal): the same report as
// ErrorExitProcedure without ending; the host then ends the process.
void ReportCaughtRunTimeError(std::uint16_t number);

// Lets integer division by zero, invalid memory accesses and a failing operator new
// reach the exit procedure as run-time errors 200, 216 and 203. Called once by main.
void CatchRunTimeErrors();

}  // namespace driver
