#include "soundfile/state.h"

#include "soundfile/sound_file.h"

namespace soundfile {

void ResetState() {
  SigDescriptionsEnabled = false;
}

}  // namespace soundfile
