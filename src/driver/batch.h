// The batch: every *.MP2 file of the MP2 directory into a WAV file of the same base name
// in the WAV directory, its envelope beside it, the WAV deleted again when asked to.
#pragma once

#include <cstdint>

#include "driver/decode_loop.h"
#include "driver/file_conversion.h"

namespace driver {

// The *.MP2 files converted in this run, aborted ones included; a file whose WAV or
// OBW could not be written is reported instead and not counted.
extern std::int16_t ConvertedCount;

// Shows the settings in force and converts the files of Settings.Mp2Directory. With any
// command-line parameter it only sounds the error tone: nothing is converted.
void RunBatch();

}  // namespace driver
