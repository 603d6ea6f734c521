#include "driver/run.h"

#include "driver/batch.h"
#include "driver/diagnostics.h"
#include "driver/settings.h"
#include "host/machine.h"
#include "host/run_time_errors.h"
#include "runtime/exit.h"
#include "runtime/library_state.h"
#include "runtime/startup_directory.h"
#include "runtime/xms.h"
#include "soundfile/sound_file.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/message_box.h"

namespace driver {

namespace {

// DOS reports a drive's root as "C:\"; it is held as "C:" so that directory + "\" + name
// never doubles the backslash.
void CaptureStartupDirectory() {
  runtime::StartupDirectory = host::dos().CurrentDirectory();
  if (runtime::StartupDirectory.size() == 3) runtime::StartupDirectory.Erase(2);
}

// The program's own end: the exit procedure comes out first, so that no error report
// follows. Ctrl-Break checking and the upper-memory link stay as start-up left them.
void NormalEnd() {
  runtime::RestoreExitProcedure();
  ui::MouseShutdown();
  ui::RestoreGlyphVector();
  host::video().Screenshot();  // the last picture, for ZARYSEK_SCREENSHOTS
  ui::EndGraphics();
  host::dos().ChangeDirectory(runtime::StartupDirectory);
  host::dos().Exit(0);
}

}  // namespace

void InstallProgramHooks() {
  runtime::ScreenEndHook = ui::LeaveScreen;
  runtime::ErrorBoxHook = ui::ShowErrorCode;
}

void RunProgram() {
  InstallProgramHooks();
  runtime::XmsInit();
  soundfile::SigDescriptionsEnabled = false;
  CaptureStartupDirectory();  // before the boot log, which lives there
  driver::StartupDiagnostics();
  ui::SetButtonGrey();
  runtime::IdleHook = runtime::NoIdle;
  host::ForceTestFault();  // a test aid only: ZARYSEK_TEST_FAULT, never the INI
  ReadSettings();
  RunBatch();
  NormalEnd();
}

}  // namespace driver
