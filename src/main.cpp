// Process entry: installs the host machine, lets run-time errors reach the program's
// exit procedure, and runs the program. Built twice: as the program, and with
// ZARYSEK_TEST_AIDS as the tests' copy that can fault on request.
#include <optional>

#include "driver/error_exit.h"
#include "driver/run.h"
#include "driver/usage.h"
#include "host/linux/linux_machine.h"
#include "host/machine.h"

#ifdef ZARYSEK_TEST_AIDS
#include <cstdlib>
#include <string_view>

namespace {

// Test aid, for the end-to-end tests of the run-time error ends: once the start-up is
// done, ZARYSEK_TEST_FAULT "divide" divides by zero and "memory" writes through a null
// pointer; anything else, or unset, does nothing. The sanitizers would report these
// themselves; the point is the real fault.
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

}  // namespace

constexpr driver::StartedProcedure kStarted = ForceTestFault;
#else
constexpr driver::StartedProcedure kStarted = nullptr;
#endif

int main(int argc, char** argv) {
  // --help and --version answer before anything starts: no window, no file, no boot log.
  if (const std::optional<int> answered = driver::AnswerInformationOption(argc, argv))
    return *answered;
  host::InstallMachine(host::MakeLinuxMachine(argc, argv));
  driver::CatchRunTimeErrors();
  driver::RunProgram(kStarted);
  return 0;
}
