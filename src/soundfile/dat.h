// Text descriptions beside the MPEG files that have no room for one: NAME.DAT, one
// "Key=value" line per field, CR LF, Mazovia. Also the cue times as time texts.
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "riff/description.h"
#include "soundfile/record.h"

namespace soundfile {

// The .DAT file of a sound file: the extension of the name part (after the last "\",
// "/" or ":") replaced by ".DAT", or ".DAT" appended when the name has none.
base::String255 DatName(const base::String255& path);
// Writes the 23 lines of the description, the record's CueTimes as the time lines; an
// existing file is replaced. A failure is shown in the error box by its code;
// LastFileError is not set here.
void WriteDatDescription(const SoundFileRecord& record, riff::DescriptionRecord description);
// Fills the fields named by the file's keys (letter case and blanks around key and
// value do not matter; a later line wins) and sets CueTimes from the time fields. A
// missing file only sets icmt to "Nie ma opisu"; a read error ends the reading and is
// left in LastFileError.
void ReadDatDescription(SoundFileRecord& record, riff::DescriptionRecord& description);
// The completion of MP2, MPG, numbered and MP3 files: the sound file itself is not
// touched, CurrentDescription goes to the .DAT file.
void CompleteWithDat(const SoundFileRecord& record);

// Time texts. Formats 4 and 6 take milliseconds, the others seconds:
//   1 hh:mm:ss   2 hh:mm   3 mm:ss   4 mm:ss.fff (-1 gives "")   5 hh:mm.ss
//   6 hh:mm:ss.fff
// hh is right-aligned with a blank (two digits in format 6), mm and ss have two digits;
// format 3 shows the minutes within the hour. Format 4, the cue times' text, counts
// all the minutes (62:05.000 is 1 h 2 min 5 s) so that an hour is never lost, up to
// 99:59.999; a longer time gives "", as does -1. Other formats give "".
void CueTimeToText(std::int32_t value, base::String255& text, std::uint8_t format);
// The reverse, by character positions of the format; -1 for an empty text, an unknown
// format or a part out of range (hours 0-24, minutes and seconds 0-59, in format 4
// minutes 0-99, milliseconds 0-999). A part that is not a number counts as 0, except
// the milliseconds of formats 4 and 6, which make the text invalid. Format 4 also
// reads "m:ss.f" and ":ss.f".
void TextToCueTime(const base::String255& text, std::int32_t& value, std::uint8_t format);
// The ten CueTimes as format-4 texts into itot .. itfk, and back (-1 for empty/invalid).
void CueTimesToDescription(const SoundFileRecord& record, riff::DescriptionRecord& description);
void DescriptionToCueTimes(const riff::DescriptionRecord& description, SoundFileRecord& record);

}  // namespace soundfile
