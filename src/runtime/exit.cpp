#include "platform/fatal.h"

#include <cstdlib>
#include <new>
#include <string>

#include "base/mazovia.h"
#include "base/text.h"
#include "host/machine.h"
#include "host/run_time_errors.h"
#include "platform/boot_log.h"
#include "platform/graphics.h"
#include "ui/input.h"

namespace platform {

ExitProcedure ExitProc = nullptr;
ExitProcedure SavedExitProc = nullptr;
std::uint16_t ErrorNumber = 0;

namespace {

constexpr int kMessageRow = 11;
constexpr int kScreenColumns = 80;
constexpr std::uint32_t kFatalMessageMs = 3000;

[[noreturn]] void EndProcess() {
  host::dos().Exit(0);
  std::abort();  // Exit does not return; the compiler cannot see through the interface
}

// A fatal error may come before graphics started (the graphics start itself) or on a
// machine without a screen; closing what is not open is a no-op, as on DOS.
void ReturnToTextMode() {
  if (!GraphicsRunning()) return;
  host::video().Close();
  host::video().RestoreTextMode();
}

void PutBackMouseAndVector() {
  ui::MouseShutdown();
  RestoreGlyphVector();
}

void WriteErrorReport() {
  ErrorTone();
  ReturnToTextMode();
  PutBackMouseAndVector();
  host::Console& console = host::console();
  console.Clear();
  console.WriteLine(std::string(base::Mz("Błąd numer: ")) + base::NumberText(ErrorNumber));
  console.WriteLine("");
  console.WriteLine(base::Mz("Przepraszamy, nie ma obsługi tego błędu w obecnej wersji programu"));
}

// What the run-time writes for a run-time error when no exit procedure is in force.
void WriteRunTimeReport(std::uint16_t number) {
  host::console().WriteLine("Runtime error " + base::NumberText(number));
}

// The run-time's end: the exit procedures in force, each taken out before it runs.
// ErrorExitProcedure never returns; with none in force a run-time error leaves the
// run-time's own short report.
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

void OnHeapExhausted() {
  HeapError();
}

}  // namespace

void InstallErrorExitProcedure() {
  SavedExitProc = ExitProc;
  ExitProc = ErrorExitProcedure;
}

void RestoreExitProcedure() {
  ExitProc = SavedExitProc;
}

void ShowFatalMessage(const base::String255& message) {
  LogBootLine(message);
  host::Console& console = host::console();
  console.Clear();
  const int column = (kScreenColumns - static_cast<int>(message.size())) / 2;
  if (column >= 1) console.SetCursor(kMessageRow, column);
  console.WriteLine(message);
  host::clock().DelayMs(kFatalMessageMs);
}

void FatalError(const base::String255& message) {
  ReturnToTextMode();
  RestoreExitProcedure();
  PutBackMouseAndVector();
  ShowFatalMessage(message);
  EndProcess();
}

void ErrorExitProcedure() {
  WriteErrorReport();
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

void ReportCaughtRunTimeError(std::uint16_t number) {
  ErrorNumber = number;
  if (ExitProc == &ErrorExitProcedure) {
    ExitProc = nullptr;
    WriteErrorReport();
  } else {
    WriteRunTimeReport(number);
  }
}

void CatchRunTimeErrors() {
  host::CatchRunTimeSignals(ReportCaughtRunTimeError);
  std::set_new_handler(OnHeapExhausted);
}

}  // namespace platform
