// Run-time errors that reach the host as signals: an integer division by zero (SIGFPE)
// and an invalid memory access (SIGSEGV, SIGBUS). The Linux implementation is in
// linux/linux_run_time_errors.cpp; tests and the fakes never install it.
#pragma once

#include <cstdint>

namespace host {

// Gets the run-time error number the signal stands for (200 division by zero, 205/206/
// 207 floating point, 216 invalid memory access), after the terminal has been put back;
// when it returns the process ends with exit code 0.
using RunTimeErrorReport = void (*)(std::uint16_t number);

// Installs the handlers (on their own stack, so that a stack overflow is caught too).
// A fault inside the report, or a report that hangs for 5 s, ends the process at once
// with a one-line report on standard error and exit code 0.
void CatchRunTimeSignals(RunTimeErrorReport report);

// Runs `body` so that a run-time error inside it leaves it: the handler only puts the
// terminal back and jumps here, out of the signal, and the report runs on the program's
// own stack with the signals as they were. A fault outside a guarded run is reported
// inside the handler. Without the handlers installed (tests, fakes) the body just runs.
void RunGuarded(void (*body)());

// For a thread of the program's own other than the main one: blocks every signal on
// it, so that the outside stops reach the main thread and a fault of the thread's own
// ends the process as the system ends it, never in the handler whose jump back to the
// guard belongs to the main thread.
void KeepSignalsOffThisThread();

// How the installed handlers guard a run (the Linux side sets it).
using RunTimeGuard = void (*)(void (*body)());
extern RunTimeGuard InstalledRunTimeGuard;

}  // namespace host
