/*
 * Each lower folder resets itself through its own ResetState, and the driver's globals are then
 * assigned one by one, so a global added to the driver needs its own line here.
 */
#include "driver/state.h"

#include "decoder/state.h"
#include "driver/batch.h"
#include "driver/envelope.h"
#include "driver/file_conversion.h"
#include "driver/file_report.h"
#include "driver/ini.h"
#include "driver/loudness.h"
#include "driver/settings.h"
#include "riff/state.h"
#include "runtime/state.h"
#include "soundfile/state.h"
#include "ui/state.h"

namespace driver {

void ResetProgramState() {
  runtime::ResetState();
  riff::ResetState();
  soundfile::ResetState();
  ui::ResetState();
  decoder::ResetState();
  // The empty braces bring back the member defaults, every flag off; the directories are filled
  // again only by ReadSettings.
  Settings = {};
  IniFileName = "";
  SourceRecord = {};
  DestinationRecord = {};
  SourceDescription = {};
  Decoding = {};
  BatchFile = {};
  ConvertedCount = 0;
  CurrentFileReport = {};
  SamplesPerBlock = 0;
  BeginLoudness(false, 0, 0);  // a meter left running is released
}

}  // namespace driver
