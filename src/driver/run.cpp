#include "driver/run.h"

#include "host/machine.h"

namespace driver {

void RunProgram() {
  host::dos().Exit(0);
}

}  // namespace driver
