#include "driver/run.h"

#include "driver/batch.h"
#include "driver/settings.h"
#include "host/machine.h"
#include "platform/startup_directory.h"
#include "platform/xms.h"
#include "riff/library_state.h"
#include "soundfile/sound_file.h"

namespace driver {

namespace {

// DOS reports a drive's root as "C:\"; it is held as "C:" so that directory + "\" + name
// never doubles the backslash.
void CaptureStartupDirectory() {
  platform::StartupDirectory = host::dos().CurrentDirectory();
  if (platform::StartupDirectory.size() == 3) platform::StartupDirectory.Erase(2);
}

void NormalEnd() {
  // Still to come with StartupDiagnostics: remove ErrorExitProcedure, ui::MouseShutdown(),
  // platform::EndGraphics() (text mode again, vector 0x1F back).
  host::dos().ChangeDirectory(platform::StartupDirectory);
  host::dos().Exit(0);
}

}  // namespace

void RunProgram() {
  platform::XmsInit();
  soundfile::SigDescriptionsEnabled = false;
  CaptureStartupDirectory();  // before the boot log, which lives there
  // Still to come: StartupDiagnostics (ErrorExitProcedure, Ctrl-Break off, free memory,
  // graphics, mouse, each in the boot log), then platform::SetButtonGrey() once the
  // diagnostics have started graphics.
  riff::IdleHook = riff::NoIdle;
  ReadSettings();
  RunBatch();
  NormalEnd();
}

}  // namespace driver
