#include "driver/error_tone.h"
#include "host/machine.h"

namespace driver {

// The caller waits through both tones; headless the speaker is silent but the
// timing stays, so a run sounds and lasts the same with or without a window.
void ErrorTone() {
  host::Speaker& speaker = host::speaker();
  host::Clock& clock = host::clock();
  speaker.Sound(300);
  clock.DelayMs(100);
  speaker.NoSound();
  speaker.Sound(200);
  clock.DelayMs(200);
  speaker.NoSound();
}

}  // namespace driver
