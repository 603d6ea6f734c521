// Not the batch yet: until the conversion loop, the decoder library and the title block
// on the screen exist, this writes the settings in force to the console and converts
// nothing.
#include "driver/batch.h"

#include "base/mazovia.h"
#include "driver/settings.h"
#include "host/machine.h"

namespace driver {

namespace {
std::string_view YesNo(bool on) {
  return on ? "TAK" : "NIE";
}
}  // namespace

void RunBatch() {
  host::Console& console = host::console();
  console.WriteLine(base::Mz("Wybrane nastawy (zbiór INI):"));
  console.WriteLine(base::Mz("Katalog zbiorów MP2:   ") + Settings.Mp2Directory);
  console.WriteLine(base::Mz("Katalog zbiorów WAV:   ") + Settings.WavDirectory);
  console.WriteLine(base::Mz("Kasowanie zbiorów WAV: ") +
                    base::String255(YesNo(Settings.DeleteWav)));
  // The summary dialog is skipped by this flag; shown here so the setting can be seen.
  console.WriteLine(base::Mz("Pomijanie podsumowania: ") +
                    base::String255(YesNo(Settings.SkipSummary)));
}

}  // namespace driver
