// The run sequence from start to end.
#pragma once

namespace driver {

// Runs the program from start to its normal end, which ends the process through
// host::dos().Exit(0); every end exits with code 0. `started`, when given, is called once
// the start-up diagnostics are done and before the settings are read.
using StartedProcedure = void (*)();
void RunProgram(StartedProcedure started = nullptr);

// What the lower folders reach through hooks: the screen's end of the fatal end and the
// error box of the sound-file library. The run sequence installs them first.
void InstallProgramHooks();

}  // namespace driver
