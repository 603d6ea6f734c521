/*
 * Gathers the outcome of one source file in a single global record, then copies it field by field
 * into a line for the host. BeginFileReport has to run first for each source, because nothing else
 * here clears what the previous file left.
 */
#include "driver/file_report.h"

#include "host/machine.h"
#include "ui/message_box.h"

namespace driver {

FileOutcomeReport CurrentFileReport;

std::string_view StatusName(FileStatus status) {
  switch (status) {
    case FileStatus::kConverted:
      return "converted";
    case FileStatus::kAborted:
      return "aborted";
    case FileStatus::kStopped:
      return "stopped";
    case FileStatus::kCut:
      return "cut";
    case FileStatus::kNoAudio:
      return "no-audio";
    case FileStatus::kFailed:
      return "failed";
  }
  return "failed";
}

void BeginFileReport(const base::String255& source) {
  // Puts every default back, so status reads kConverted and stream_seconds -1 until changed; the
  // source must therefore be set after it.
  CurrentFileReport = {};
  CurrentFileReport.source = source;
}

void NoteShownFailure(std::uint16_t code, const base::String255& text) {
  CurrentFileReport.code = code;
  // The lookup takes a signed code: -1 is stored as 65535 and cast back to -1 here. The status is
  // left as it was.
  CurrentFileReport.message = text.empty() ? ui::ErrorText(static_cast<std::int16_t>(code)) : text;
}

void ShowFileErrorCode(std::int16_t code, const base::String255& text,
                       const base::String255& second_line) {
  NoteShownFailure(static_cast<std::uint16_t>(code), text);
  ui::ShowErrorCode(code, text, second_line);
}

void WriteFileReport() {
  host::FileReport* report = host::file_report();
  if (!report) return;
  host::FileReportLine line;
  line.source = CurrentFileReport.source.view();
  line.wav = CurrentFileReport.wav.view();
  line.obw = CurrentFileReport.obw.view();
  line.status = StatusName(CurrentFileReport.status);
  line.seconds = CurrentFileReport.seconds;
  line.stream_seconds = CurrentFileReport.stream_seconds;
  line.code = CurrentFileReport.code;
  line.message = CurrentFileReport.message.view();
  // Without a measurement the line keeps its own defaults for the three figures.
  if (CurrentFileReport.loudness.measured) {
    line.loudness_measured = true;
    line.lufs = CurrentFileReport.loudness.integrated;
    line.lra = CurrentFileReport.loudness.range;
    line.true_peak = CurrentFileReport.loudness.true_peak;
  }
  report->Write(line);
}

}  // namespace driver
