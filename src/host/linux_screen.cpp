// Placeholder: the screen, input, XMS and speaker services of the Linux machine are added here by
// the work that brings them.
#include "host/machine.h"

namespace host {

void AddLinuxScreenServices(Machine& /*machine*/) {}

}  // namespace host
