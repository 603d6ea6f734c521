// What became of each source file, for the per-file report: the conversion fills the
// outcome as the file goes, and the batch hands it to the host's report once the file
// has ended (its WAV deleted again when asked to). Without a report asked for nothing
// is written, and nothing else the program does depends on it.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/short_string.h"
#include "driver/loudness.h"

namespace driver {

enum class FileStatus : std::uint8_t {
  kConverted,  // WAV and OBW complete, the whole source decoded
  kAborted,    // the operator's "~Tak": the WAV holds what was decoded until then
  kStopped,    // the operator's stop (the window closed, a signal) during the file
  kCut,        // the WAV reached the 4 GB limit of a RIFF file
  kNoAudio,    // no frame of MPEG audio was found in the source
  kFailed,     // shown in the error box: a file that could not be read or written
};

// The status as the report spells it.
std::string_view StatusName(FileStatus status);

struct FileOutcomeReport {
  base::String255 source;  // DOS names; an empty one: none is left
  base::String255 wav;
  base::String255 obw;
  FileStatus status = FileStatus::kConverted;
  std::uint16_t code = 0;      // the code of the last failure shown, 0 when none
  base::String255 message;     // the text shown with it (or the cut's information)
  double seconds = 0;          // the WAV's duration
  double stream_seconds = -1;  // the source's, negative when not known
  LoudnessFigures loudness;    // measured only with CzyPomiarGlosnosci=1
};

extern FileOutcomeReport CurrentFileReport;

// A fresh outcome for the source about to be converted.
void BeginFileReport(const base::String255& source);
// Keeps the code and the text the operator is shown for this file (a code's own
// message when the text is empty).
void NoteShownFailure(std::uint16_t code, const base::String255& text);
// The error box with the code's message (or the text), its failure kept in the report.
// The hook the .DAT reader's error box goes through.
void ShowFileErrorCode(std::int16_t code, const base::String255& text,
                       const base::String255& second_line);
// Hands the outcome to the host's report, when one was asked for.
void WriteFileReport();

}  // namespace driver
