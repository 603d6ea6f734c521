// Process entry: installs the host machine, lets run-time errors reach the program's
// exit procedure, and runs the program.
#include "driver/error_exit.h"
#include "driver/run.h"
#include "host/machine.h"

int main(int argc, char** argv) {
  host::InstallMachine(host::MakeLinuxMachine(argc, argv));
  driver::CatchRunTimeErrors();
  driver::RunProgram();
  return 0;
}
