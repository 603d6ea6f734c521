/*
 * Shows a run-time error's number on the text screen through the ExitProc hook; a caught signal
 * that finds the hook not installed gets the run-time's plain report.
 */
#include "driver/error_exit.h"

#include <new>
#include <string>

#include "base/mazovia.h"
#include "base/text.h"
#include "driver/error_tone.h"
#include "host/machine.h"
#include "host/run_time_errors.h"
#include "runtime/exit.h"
#include "ui/graphics.h"

namespace driver {

namespace {

void WriteErrorReport() {
  ErrorTone();
  ui::LeaveScreen();
  host::Console& console = host::console();
  console.Clear();
  console.WriteLine(std::string(base::Mz("Błąd numer: ")) + base::NumberText(runtime::ErrorNumber));
  console.WriteLine("");
  console.WriteLine(base::Mz("Przepraszamy, nie ma obsługi tego błędu w obecnej wersji programu"));
}

// operator new retries and calls its handler again after each return, so returning without freeing
// memory would loop.
void OnHeapExhausted() {
  runtime::HeapError();
}

}  // namespace

// A second call would save ErrorExitProcedure itself and lose the earlier procedure.
void InstallErrorExitProcedure() {
  runtime::SavedExitProc = runtime::ExitProc;
  runtime::ExitProc = ErrorExitProcedure;
}

void ErrorExitProcedure() {
  WriteErrorReport();
  runtime::EndProcess();
}

void ReportCaughtRunTimeError(std::uint16_t number) {
  runtime::ErrorNumber = number;
  if (runtime::ExitProc == &ErrorExitProcedure) {
    // Cleared first, so an error caught while the report is being written takes the other branch
    // instead of starting it again.
    runtime::ExitProc = nullptr;
    WriteErrorReport();
  } else {
    runtime::WriteRunTimeReport(number);
  }
}

void CatchRunTimeErrors() {
  host::CatchRunTimeSignals(ReportCaughtRunTimeError);
  std::set_new_handler(OnHeapExhausted);
}

}  // namespace driver
