// The run sequence from start to end.
#pragma once

namespace driver {

// Runs the program from start to its normal end; every end exits with code 0.
[[noreturn]] void RunProgram();

}  // namespace driver
