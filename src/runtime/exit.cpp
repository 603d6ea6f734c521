#include "runtime/exit.h"

#include <cstdlib>

#include "base/text.h"
#include "host/machine.h"
#include "runtime/boot_log.h"

namespace runtime {

ExitProcedure ExitProc = nullptr;
ExitProcedure SavedExitProc = nullptr;
std::uint16_t ErrorNumber = 0;
ScreenEndProcedure ScreenEndHook = NoScreenEnd;

namespace {

constexpr int kMessageRow = 11;
constexpr int kScreenColumns = 80;
constexpr std::uint32_t kFatalMessageMs = 3000;

// The run-time's end: the exit procedures in force, each taken out before it runs.
// The program's error exit procedure never returns; with none in force a run-time error
// leaves the run-time's own short report.
[[noreturn]] void RunTimeEnd(std::uint16_t number, bool run_time_error) {
  ErrorNumber = number;
  while (ExitProc) {
    const ExitProcedure procedure = ExitProc;
    ExitProc = nullptr;
    procedure();
  }
  if (run_time_error) WriteRunTimeReport(number);
  EndProcess();
}

}  // namespace

void EndProcess() {
  host::dos().Exit(0);
  std::abort();  // Exit does not return; the compiler cannot see through the interface
}

void WriteRunTimeReport(std::uint16_t number) {
  host::console().WriteLine("Runtime error " + base::NumberText(number));
}

void RestoreExitProcedure() {
  ExitProc = SavedExitProc;
}

void NoScreenEnd() {}

void ShowFatalMessage(const base::String255& message) {
  LogBootLine(message);
  host::Console& console = host::console();
  console.Clear();
  const int column = (kScreenColumns - static_cast<int>(message.size())) / 2;
  if (column >= 1) console.SetCursor(kMessageRow, column);
  console.WriteLine(message);
  host::clock().DelayMs(kFatalMessageMs);
}

// Putting the saved exit procedure back touches nothing the screen's end sees, so the
// screen goes first in one piece.
void FatalError(const base::String255& message) {
  ScreenEndHook();
  RestoreExitProcedure();
  ShowFatalMessage(message);
  EndProcess();
}

void EndWithErrorNumber(std::uint16_t number) {
  RunTimeEnd(number, false);
}

void RangeError() {
  RunTimeEnd(kRangeError, true);
}

void HeapError() {
  RunTimeEnd(kHeapOverflow, true);
}

}  // namespace runtime
