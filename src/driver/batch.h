// The batch: every *.MP2 file of the MP2 directory into a WAV and its envelope.
#pragma once

namespace driver {

// Shows the settings in force and converts the files of Settings.Mp2Directory.
void RunBatch();

}  // namespace driver
