#include "driver/run.h"

#include "base/text.h"
#include "driver/batch.h"
#include "driver/settings.h"
#include "host/machine.h"
#include "host/run_time_errors.h"
#include "platform/diagnostics.h"
#include "platform/fatal.h"
#include "platform/graphics.h"
#include "platform/startup_directory.h"
#include "platform/xms.h"
#include "riff/library_state.h"
#include "soundfile/sound_file.h"
#include "ui/input.h"

namespace driver {

namespace {

// DOS reports a drive's root as "C:\"; it is held as "C:" so that directory + "\" + name
// never doubles the backslash. A directory too long to hold the program's files ends the
// run at once: its names would be cut (the boot log's too, which is then not written).
void CaptureStartupDirectory() {
  const std::string current = host::dos().CurrentDirectory();
  platform::StartupDirectory = current;
  if (platform::StartupDirectory.size() == 3) platform::StartupDirectory.Erase(2);
  if (current.size() > platform::kLongestStartupDirectory)
    platform::FatalError(base::String255("Za dluga nazwa katalogu startowego (ponad ") +
                         base::NumberText(platform::kLongestStartupDirectory) + " znakow) !");
}

// The program's own end: the exit procedure comes out first, so that no error report
// follows. Ctrl-Break checking and the upper-memory link stay as start-up left them.
void NormalEnd() {
  platform::RestoreExitProcedure();
  ui::MouseShutdown();
  platform::RestoreGlyphVector();
  host::video().Screenshot();  // the last picture, for ZARYSEK_SCREENSHOTS
  platform::EndGraphics();
  host::dos().ChangeDirectory(platform::StartupDirectory);
  host::dos().Exit(0);
}

}  // namespace

void RunProgram() {
  platform::XmsInit();
  soundfile::SigDescriptionsEnabled = false;
  CaptureStartupDirectory();  // before the boot log, which lives there
  platform::StartupDiagnostics();
  platform::SetButtonGrey();
  riff::IdleHook = riff::NoIdle;
  host::ForceTestFault();  // a test aid only: ZARYSEK_TEST_FAULT, never the INI
  ReadSettings();
  RunBatch();
  NormalEnd();
}

}  // namespace driver
