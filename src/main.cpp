// Process entry: installs the host machine, lets run-time errors reach the program's
// exit procedure, and runs the program.
#include <optional>

#include "driver/error_exit.h"
#include "driver/run.h"
#include "driver/usage.h"
#include "host/machine.h"

int main(int argc, char** argv) {
  // --help and --version answer before anything starts: no window, no file, no boot log.
  if (const std::optional<int> answered = driver::AnswerInformationOption(argc, argv))
    return *answered;
  host::InstallMachine(host::MakeLinuxMachine(argc, argv));
  driver::CatchRunTimeErrors();
  driver::RunProgram();
  return 0;
}
