// Placeholder: Dos, Pic, Clock and Console of the Linux machine are added here by the work that
// brings them.
#include "host/machine.h"

namespace host {

void AddLinuxSystemServices(Machine& /*machine*/, int /*argc*/, char** /*argv*/) {}

}  // namespace host
