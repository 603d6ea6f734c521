// The settings of the run, read once from the INI file at start.
#pragma once

#include "base/short_string.h"

namespace driver {

struct SettingsRecord {
  base::String255 WavDirectory;  // where the WAV and OBW files are written
  base::String255 Mp2Directory;  // where the *.MP2 files are searched
  bool DeleteWav = false;        // delete each WAV once its envelope is computed
  bool SkipSummary = false;      // no closing information dialog
  // Beyond the design, both off unless the INI turns them on:
  bool KeepSourceDescription = false;  // the source's description into the WAV's LIST INFO
  bool MeasureLoudness = false;        // EBU R 128 loudness of the PCM as it is decoded
};

extern SettingsRecord Settings;

// Fills Settings: both directories default to the start-up directory, every flag to
// off; a valid INI file's section "Konwersje" may change them. A directory that does not
// exist, or the value PROGRAM, stands for the start-up directory. Bad values are not
// reported.
void ReadSettings();

}  // namespace driver
