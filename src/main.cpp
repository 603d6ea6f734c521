// Process entry: installs the Linux machine and runs the program.
#include "driver/run.h"
#include "host/machine.h"

int main(int argc, char** argv) {
  host::InstallMachine(host::MakeLinuxMachine(argc, argv));
  driver::RunProgram();
  return 0;
}
