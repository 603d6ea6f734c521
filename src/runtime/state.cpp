/*
 * Assigns start values to the run-time's globals; it frees no XMS block, and once XmsPresent is
 * false XmsFree cannot free one either.
 */
#include "runtime/state.h"

#include "runtime/exit.h"
#include "runtime/file_layer.h"
#include "runtime/library_state.h"
#include "runtime/startup_directory.h"
#include "runtime/xms.h"

namespace runtime {

void ResetState() {
  ExitProc = nullptr;
  SavedExitProc = nullptr;
  ErrorNumber = 0;
  ScreenEndHook = NoScreenEnd;
  ResetFileLayer();
  LastFileError = 0;
  IdleHook = NoIdle;
  ErrorBoxHook = NoErrorBox;
  StartupDirectory = "";
  XmsPresent = false;
}

}  // namespace runtime
