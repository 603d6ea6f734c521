// Run-time errors that reach the host as signals: an integer division by zero (SIGFPE)
// and an invalid memory access (SIGSEGV, SIGBUS). The Linux implementation is in
// linux/linux_run_time_errors.cpp; tests and the fakes never install it.
#pragma once

#include <cstdint>

namespace host {

// Gets the run-time error number the signal stands for (200 division by zero, 205/206/
// 207 floating point, 216 invalid memory access). It runs in the signal handler, after
// the terminal has been put back; when it returns the process ends with exit code 0.
using RunTimeErrorReport = void (*)(std::uint16_t number);

// Installs the handlers (on their own stack, so that a stack overflow is reported too).
// A fault inside the report, or a report that hangs for 5 s, ends the process at once
// with a one-line report on standard error and exit code 0.
void CatchRunTimeSignals(RunTimeErrorReport report);

}  // namespace host
