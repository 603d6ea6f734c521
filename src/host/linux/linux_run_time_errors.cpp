// Run-time errors caught as signals. The handler restores the terminal first (the
// only step that must happen whatever state the program was in), then lets the
// program write its report, and ends with _exit so that no exit handler or destructor
// runs on a broken program.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "host/linux/terminal_keys.h"
#include "host/run_time_errors.h"

namespace host {

namespace {

constexpr unsigned kReportSeconds = 5;
constexpr int kFaultSignals[] = {SIGFPE, SIGSEGV, SIGBUS};

RunTimeErrorReport installed_report = nullptr;
volatile sig_atomic_t reporting = 0;
alignas(16) char alternate_stack[256 * 1024];

std::uint16_t NumberOf(int signal_number, int code) {
  if (signal_number != SIGFPE) return 216;
  switch (code) {
    case FPE_INTDIV:
    case FPE_INTOVF:  // the processor raises the same fault for a quotient that overflows
    case FPE_FLTDIV:
      return 200;
    case FPE_FLTOVF:
      return 205;
    case FPE_FLTUND:
      return 206;
    default:
      return 207;
  }
}

void WriteError(std::string_view text) {
  if (write(STDERR_FILENO, text.data(), text.size()) < 0) return;
}

[[noreturn]] void EndAtOnce(std::string_view why) {
  RestoreTerminal();
  WriteError(why);
  _exit(0);
}

void OnAlarm(int) {
  EndAtOnce("zarysek: the error report did not finish\n");
}

void OnFault(int signal_number, siginfo_t* info, void*) {
  RestoreTerminal();
  if (reporting) EndAtOnce("zarysek: a second run-time error while reporting the first\n");
  reporting = 1;
  signal(SIGALRM, OnAlarm);
  alarm(kReportSeconds);
  installed_report(NumberOf(signal_number, info ? info->si_code : 0));
  _exit(0);
}

}  // namespace

void CatchRunTimeSignals(RunTimeErrorReport report) {
  installed_report = report;
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  // SA_NODEFER: a fault inside the report comes back here and ends the process,
  // instead of the kernel killing it with the terminal still raw.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kFaultSignals) sigaction(signal_number, &action, nullptr);
}

// The sanitizers would report these themselves; the point is the real fault.
__attribute__((no_sanitize("address"), no_sanitize("undefined"))) void ForceTestFault() {
  const char* fault = std::getenv("ZARYSEK_TEST_FAULT");
  if (!fault) return;
  const std::string_view kind = fault;
  if (kind == "divide") {
    // Both operands volatile: with a known dividend the compiler may replace the
    // division by a comparison that never faults.
    volatile int dividend = 1;
    volatile int divisor = 0;
    volatile int quotient = dividend / divisor;
    static_cast<void>(quotient);
  } else if (kind == "memory") {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  }
}

}  // namespace host
