// Run-time errors caught as signals. The handler restores the terminal first (the
// only step that must happen whatever state the program was in). Inside a guarded run
// it does nothing more than record the number and jump back to the guard, out of the
// signal: the program's report (screen, sound, console, files) then runs on the
// program's own stack. The end is _exit, so that no exit handler or destructor runs on
// a broken program. The outside stops (SIGINT, SIGTERM, SIGHUP, SIGQUIT) only raise the
// operator's stop: the program ends the file it is converting and then ends normally.
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "host/linux/linux_machine.h"
#include "host/linux/terminal_keys.h"
#include "host/machine.h"
#include "host/run_time_errors.h"

namespace host {

namespace {

constexpr unsigned kReportSeconds = 5;
constexpr int kFaultSignals[] = {SIGFPE, SIGSEGV, SIGBUS};

RunTimeErrorReport installed_report = nullptr;
volatile sig_atomic_t reporting = 0;
// The guard's return point and the number the handler recorded for it.
sigjmp_buf guard_point;
volatile sig_atomic_t guard_armed = 0;
volatile sig_atomic_t caught_number = 0;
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

void OnStop(int) {
  RaiseOperatorStop();
}

[[noreturn]] void Report(std::uint16_t number) {
  signal(SIGALRM, OnAlarm);
  alarm(kReportSeconds);
  installed_report(number);
  _exit(0);
}

void OnFault(int signal_number, siginfo_t* info, void*) {
  RestoreTerminal();
  if (reporting) EndAtOnce("zarysek: a second run-time error while reporting the first\n");
  reporting = 1;
  const std::uint16_t number = NumberOf(signal_number, info ? info->si_code : 0);
  if (guard_armed) {
    caught_number = number;
    siglongjmp(guard_point, 1);
  }
  Report(number);
}

void Guard(void (*body)()) {
  // The signal mask is saved: the jump leaves the handler with the signals unblocked.
  if (sigsetjmp(guard_point, 1) != 0) {
    guard_armed = 0;
    Report(static_cast<std::uint16_t>(caught_number));
  }
  guard_armed = 1;
  body();
  guard_armed = 0;
}

}  // namespace

void CatchRunTimeSignals(RunTimeErrorReport report) {
  installed_report = report;
  InstalledRunTimeGuard = Guard;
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

void CatchOperatorStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStop;
  // Restarted: a stop must not turn a file write that it interrupts into a failure.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    sigaction(signal_number, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // A file that reaches the size limit (ulimit -f) fails its write, as on a full disk,
  // instead of ending the process with a half-written WAV and a raw terminal.
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace host
