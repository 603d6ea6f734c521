// One file's conversion: the MP2 read and opened, its WAV created, decoded into and
// completed, its envelope computed into the OBW beside the WAV.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/short_string.h"
#include "riff/description.h"
#include "soundfile/sound_file.h"

namespace driver {

extern soundfile::SoundFileRecord SourceRecord;
extern soundfile::SoundFileRecord DestinationRecord;
// The description the sound-file library read for the source, kept for the WAV when
// CzyOpisZrodla=1 (creating the WAV resets the library's one description).
extern riff::DescriptionRecord SourceDescription;

// What became of one file. Only a converted file is counted; a failed one has been
// reported to the operator, and the batch goes on with the next.
enum class FileOutcome : std::uint8_t {
  kConverted,   // WAV and OBW complete (the decoding may have been aborted)
  kNoWav,       // the WAV could not be made whole: none of this run is left
  kNoEnvelope,  // the WAV is complete, its OBW could not be written
};

// The found name cut to 8 characters, the part before the first "." when it has one,
// a to z upper-cased.
base::ShortString<8> BaseNameOf(std::string_view found_name);

// Converts the file the directory search found in Settings.Mp2Directory.
FileOutcome ConvertFile(std::string_view found_name);

// Removes a file this run made. A removal that fails is shown in the error box with the
// file's name ("Nie można skasować zbioru: " and the code's message); its code, or 0.
std::uint16_t RemoveFile(const base::String255& name);

}  // namespace driver
