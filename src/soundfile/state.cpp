/*
 * Turns SIG descriptions off, as they are at program start.
 */
#include "soundfile/state.h"

#include "soundfile/sig.h"

namespace soundfile {

void ResetState() {
  SigDescriptionsEnabled = false;
}

}  // namespace soundfile
