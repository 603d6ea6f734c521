// Placeholder: the decoder loader of the Linux machine are added here by the work that brings them.
#include "host/machine.h"

namespace host {

void AddLinuxDecoderLoader(Machine& /*machine*/) {}

}  // namespace host
