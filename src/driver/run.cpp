#include "driver/run.h"

#include "driver/batch.h"
#include "driver/settings.h"
#include "host/machine.h"
#include "platform/startup_directory.h"
#include "riff/library_state.h"

namespace driver {

namespace {

// DOS reports a drive's root as "C:\"; it is held as "C:" so that directory + "\" + name
// never doubles the backslash.
void CaptureStartupDirectory() {
  platform::StartupDirectory = host::dos().CurrentDirectory();
  if (platform::StartupDirectory.size() == 3) platform::StartupDirectory.Erase(2);
}

void NormalEnd() {
  // Still to come with the screen and the exit procedure: remove ErrorExitProcedure,
  // MouseShutdown, put interrupt vector 0x1F back, return to text mode.
  host::dos().ChangeDirectory(platform::StartupDirectory);
  host::dos().Exit(0);
}

}  // namespace

void RunProgram() {
  // Still to come: XmsInit (upper-memory link, XMS driver detection).
  // Still to come: soundfile::SigDescriptionsEnabled = false, once the sound-file
  // record brings it.
  CaptureStartupDirectory();  // before the boot log, which lives there
  // Still to come: StartupDiagnostics (ErrorExitProcedure, Ctrl-Break off, free memory,
  // graphics, mouse, each in the boot log).
  // Still to come: palette colour 5 grey (162, 162, 162).
  riff::IdleHook = riff::NoIdle;
  ReadSettings();
  RunBatch();
  NormalEnd();
}

}  // namespace driver
