// The run sequence from start to end.
#pragma once

namespace driver {

// Runs the program from start to its normal end, which ends the process through
// host::dos().Exit(0); every end exits with code 0.
void RunProgram();

}  // namespace driver
