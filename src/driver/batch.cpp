/*
 * Walks the MP2 directory one file at a time: the outcome of ConvertFile decides whether the file
 * is counted and whether its WAV may be deleted. The report is written last, since a deletion
 * changes its WAV entry.
 */
#include "driver/batch.h"

#include "base/mazovia.h"
#include "base/text.h"
#include "decoder/decoder.h"
#include "driver/error_tone.h"
#include "driver/file_conversion.h"
#include "driver/file_report.h"
#include "driver/settings.h"
#include "driver/title_block.h"
#include "host/machine.h"
#include "runtime/file_layer.h"
#include "ui/message_box.h"

namespace driver {

std::int16_t ConvertedCount = 0;

namespace {

void DeleteWav() {
  runtime::LastFileError = RemoveFile(base::String255(DestinationRecord.Path));
  // The report keeps the WAV's name when the removal fails, as the file is then still there.
  if (runtime::LastFileError == 0) CurrentFileReport.wav = "";
  driver::ErrorTone();
}

void ShowConvertedCount() {
  ui::ShowInfo(
      base::String255("Zamienionych zbiorow *.MP2 -> ") + base::NumberText(ConvertedCount, 4), "");
}

}  // namespace

void RunBatch() {
  ShowTitleBlock();
  decoder::LoadDecoderLibrary();
  if (host::dos().ParamCount() > 0) {
    driver::ErrorTone();
    return;
  }
  ConvertedCount = 0;
  host::SearchRec search;
  // With no matching file the result is nonzero: the loop is skipped and the summary shows 0.
  std::uint16_t found = host::dos().FindFirst((Settings.Mp2Directory + "\\*.MP2").view(),
                                              host::attr::kReadOnly | host::attr::kArchive, search);
  // After the operator's stop no further file is started.
  while (found == 0 && !host::OperatorStopRaised()) {
    const FileOutcome outcome = ConvertFile(search.found.name);
    if (outcome == FileOutcome::kConverted) ++ConvertedCount;
    found = host::dos().FindNext(search);
    // With kNoWav there is nothing to delete.
    if (Settings.DeleteWav && outcome != FileOutcome::kNoWav) DeleteWav();
    WriteFileReport();
  }
  decoder::ReleaseDecoderLibrary();
  if (!Settings.SkipSummary) ShowConvertedCount();
}

}  // namespace driver
