// Process entry: installs the host machine, lets run-time errors reach the program's
// exit procedure, and runs the program.
#include "driver/run.h"
#include "host/machine.h"
#include "platform/fatal.h"

int main(int argc, char** argv) {
  host::InstallMachine(host::MakeLinuxMachine(argc, argv));
  platform::CatchRunTimeErrors();
  driver::RunProgram();
  return 0;
}
