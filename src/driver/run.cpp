#include "driver/run.h"

#include "base/text.h"
#include "driver/batch.h"
#include "driver/diagnostics.h"
#include "driver/file_report.h"
#include "driver/settings.h"
#include "host/machine.h"
#include "host/run_time_errors.h"
#include "runtime/exit.h"
#include "runtime/library_state.h"
#include "runtime/startup_directory.h"
#include "runtime/xms.h"
#include "soundfile/sig.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/message_box.h"

namespace driver {

namespace {

// DOS reports a drive's root as "C:\"; it is held as "C:" so that directory + "\" + name
// never doubles the backslash. A directory too long to hold the program's files ends the
// run at once: its names would be cut (the boot log's too, which is then not written).
// A start in a directory no drive reaches (ZARYSEK_DRIVE_C set elsewhere) ends the run
// at once too: taking another directory would read another INI, load another library and
// convert other files; no boot log is written anywhere.
void CaptureStartupDirectory() {
  const std::string current = host::dos().CurrentDirectory();
  if (current.empty()) runtime::FatalError("Katalog startowy poza dyskami DOS !");
  runtime::StartupDirectory = current;
  if (runtime::StartupDirectory.size() == 3) runtime::StartupDirectory.Erase(2);
  if (current.size() > runtime::kLongestStartupDirectory)
    runtime::FatalError(base::String255("Za dluga nazwa katalogu startowego (ponad ") +
                        base::NumberText(runtime::kLongestStartupDirectory) + " znakow) !");
}

// The program's own end: the exit procedure comes out first, so that no error report
// follows. Ctrl-Break checking and the upper-memory link stay as start-up left them.
void NormalEnd() {
  runtime::RestoreExitProcedure();
  ui::MouseShutdown();
  ui::RestoreGlyphVector();
  host::session().Screenshot();  // the last picture, for ZARYSEK_SCREENSHOTS
  ui::EndGraphics();
  host::dos().ChangeDirectory(runtime::StartupDirectory);
  host::dos().Exit(0);
}

}  // namespace

void InstallProgramHooks() {
  runtime::ScreenEndHook = ui::LeaveScreen;
  runtime::ErrorBoxHook = ShowFileErrorCode;
}

namespace {

StartedProcedure started_procedure = nullptr;

void RunSequence() {
  const StartedProcedure started = started_procedure;
  InstallProgramHooks();
  runtime::XmsInit();
  soundfile::SigDescriptionsEnabled = false;
  CaptureStartupDirectory();  // before the boot log, which lives there
  driver::StartupDiagnostics();
  ui::SetButtonGrey();
  runtime::IdleHook = runtime::NoIdle;
  if (started) started();
  ReadSettings();
  RunBatch();
  NormalEnd();
}

}  // namespace

void RunProgram(StartedProcedure started) {
  started_procedure = started;
  host::RunGuarded(RunSequence);
}

}  // namespace driver
