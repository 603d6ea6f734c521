/*
 * Fills one Machine group by group, then hooks the stop signals.
 */
#include "host/linux/linux_machine.h"

namespace host {

std::unique_ptr<Machine> MakeLinuxMachine(int argc, char** argv) {
  auto machine = std::make_unique<Machine>();
  AddLinuxSystemServices(*machine, argc, argv);
  AddLinuxScreenServices(*machine);
  AddLinuxDecoderLoader(*machine);
  // Keeps a reference to machine.dos, so the system services must come first.
  AddLinuxFileReport(*machine);
  CatchOperatorStopSignals();
  return machine;
}

}  // namespace host
