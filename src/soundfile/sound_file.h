// The three dispatchers that route an operation on a sound file record to the routines
// of its kind. Every create, read and complete leaves its outcome in LastFileError (0
// success, a pending I/O error code, 215 unknown WAV format) except the .DAT writer,
// which shows its failure itself.
#pragma once

#include <cstdint>

#include "soundfile/record.h"

namespace soundfile {

// Reads the file at Path, the reader chosen by the extension (any letter case), with
// OpenMode 0 while it runs. CurrentDescription is cleared first; with with_description
// 1 the kind's description is read into it and Title copies its icmt. An unknown
// extension reads nothing and leaves the record and LastFileError as they were.
void ReadSoundFile(SoundFileRecord& record, std::uint8_t with_description);
// Resets CurrentDescription to its defaults, then creates the empty file of the kind
// (kinds 24, 31 and unknown kinds create nothing).
void CreateSoundFile(const SoundFileRecord& record);
// Final header, lengths and description of a file whose audio data has been written.
void CompleteSoundFile(const SoundFileRecord& record);

}  // namespace soundfile
