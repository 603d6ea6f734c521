#include "driver/file_conversion.h"

#include <string>

#include "base/mazovia.h"
#include "base/text.h"
#include "driver/decode_loop.h"
#include "driver/envelope.h"
#include "driver/file_report.h"
#include "driver/loudness.h"
#include "driver/settings.h"
#include "host/machine.h"
#include "riff/file_names.h"
#include "runtime/file_layer.h"
#include "soundfile/wav.h"
#include "ui/message_box.h"
#include "ui/progress.h"

namespace driver {

soundfile::SoundFileRecord SourceRecord;
soundfile::SoundFileRecord DestinationRecord;
riff::DescriptionRecord SourceDescription;

namespace {

constexpr std::int32_t kWavHeaderWords = soundfile::kWavHeaderSize / 2;

base::String255 FileName(const base::String255& directory, const char* extension) {
  return directory + "\\" + BatchFile.base_name + extension;
}

void ReadSource() {
  soundfile::FillSoundFileDefaults(SourceRecord, soundfile::kSigDefaults);
  SourceRecord.Name = BatchFile.base_name;
  SourceRecord.Path = FileName(Settings.Mp2Directory, ".MP2");
  soundfile::ReadSoundFile(SourceRecord, 1);
  SourceDescription = riff::CurrentDescription;
}

// With CzyOpisZrodla=1 the WAV is described as its source is, instead of by the default
// description; the source's creation date where it has one, else the default's (today).
void TakeSourceDescription() {
  const base::ShortString<10> today = riff::CurrentDescription.icrd;
  riff::CurrentDescription = SourceDescription;
  if (riff::CurrentDescription.icrd.empty()) riff::CurrentDescription.icrd = today;
}

// A copy of the source with the WAV's kind and names; creating it resets the shared
// description, so the WAV gets the defaults, not the source's .DAT description, unless
// the source's description is asked for. The copy is whole: no field of the WAV
// defaults would outlive it, so none are filled first.
void CreateDestination() {
  DestinationRecord = SourceRecord;
  DestinationRecord.Kind = soundfile::FileKind::kWav;
  DestinationRecord.Name = BatchFile.base_name;
  DestinationRecord.Path = FileName(Settings.WavDirectory, ".WAV");
  soundfile::CreateSoundFile(DestinationRecord);
  if (Settings.KeepSourceDescription) TakeSourceDescription();
}

// The source is only read: a read-only MP2 must convert like any other. Bytes, not
// 2-byte units, so that an odd last byte (the end of a padded frame) is read too.
// The open's own code, or 0.
std::uint16_t OpenSource(runtime::DataFile& mp2) {
  runtime::Assign(mp2, SourceRecord.Path);
  runtime::ResetReadOnly(mp2, 1);
  if (const std::uint16_t opened = runtime::IoResult(); opened != 0) return opened;
  runtime::Seek(mp2, 0);
  return 0;
}

// The open's own code, or 0.
std::uint16_t OpenDestination(runtime::DataFile& wav) {
  runtime::Assign(wav, DestinationRecord.Path);
  runtime::Reset(wav, 1);
  if (const std::uint16_t opened = runtime::IoResult(); opened != 0) return opened;
  runtime::Seek(wav, soundfile::kWavHeaderSize);
  return 0;
}

// The code of opening the file again and closing it, or 0.
std::uint16_t ReopenCode(const base::String255& name) {
  runtime::DataFile file;
  runtime::Assign(file, name);
  runtime::IoResult();
  runtime::Reset(file, 1);
  if (const std::uint16_t opened = runtime::IoResult(); opened != 0) return opened;
  runtime::Close(file);
  return runtime::IoResult();
}

void OpenProgressWindow(runtime::DataFile& mp2) {
  BatchFile.progress = 0;
  const std::int32_t words = runtime::FileSize(mp2) / 2;  // the progress counts 16-bit words
  ui::ProgressTotal = static_cast<float>(words);
  ui::OpenProgress(base::String255("Konwersja zbioru ") + SourceRecord.Name + ".MP2 na " +
                       DestinationRecord.Name + ".WAV",
                   "Przerwij", 1);
}

// The WAV says what it holds: the rate and channels of the PCM the library produced,
// where it tells them, win over those of the first frame header.
void TakeDecodedFormat() {
  std::uint16_t rate = 0;
  std::uint16_t channels = 0;
  if (!DecodedFormat(rate, channels)) return;
  DestinationRecord.SampleRate = rate;
  DestinationRecord.Channels = channels;
}

void SetDestinationLengths(runtime::DataFile& wav) {
  DestinationRecord.FormatLength = 16;
  DestinationRecord.HeaderWords = kWavHeaderWords;
  // The size is the DOS file's unsigned 32-bit one: a WAV may pass 2 GB.
  DestinationRecord.DataWords =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(runtime::FileSize(wav)) / 2.0) -
      kWavHeaderWords;
  DestinationRecord.TotalWords = kWavHeaderWords + DestinationRecord.DataWords;
}

// The error box with the code's own message and the file's name; the file has failed.
void ReportFileError(std::uint16_t code, const base::String255& name) {
  CurrentFileReport.status = FileStatus::kFailed;
  ShowFileErrorCode(static_cast<std::int16_t>(code), "", name);
}

// A file's WAV is complete: what the report says of it, by how its decoding ended.
void ReportWav(const base::String255& wav_name, DecodeEnd end) {
  CurrentFileReport.wav = wav_name;
  const double bytes_per_second = 2.0 * DestinationRecord.SampleRate * DestinationRecord.Channels;
  if (bytes_per_second > 0)
    CurrentFileReport.seconds = 2.0 * DestinationRecord.DataWords / bytes_per_second;
  if (end == DecodeEnd::kAborted)
    CurrentFileReport.status =
        host::OperatorStopRaised() ? FileStatus::kStopped : FileStatus::kAborted;
  else if (end == DecodeEnd::kRiffLimit)
    CurrentFileReport.status = FileStatus::kCut;
}

// The source's own duration, by its first frame's bit rate; unknown without one.
void ReportStreamLength() {
  if (!BatchFile.header_found || SourceRecord.BitRate == 0) return;
  CurrentFileReport.stream_seconds =
      2.0 * SourceRecord.DataWords * 8 / (1000.0 * SourceRecord.BitRate);
}

}  // namespace

std::uint16_t RemoveFile(const base::String255& name) {
  runtime::DataFile file;
  runtime::Assign(file, name);
  runtime::IoResult();
  runtime::Erase(file);
  const std::uint16_t removed = runtime::IoResult();
  if (removed != 0)
    ShowFileErrorCode(static_cast<std::int16_t>(removed),
                      base::String255(base::Mz("Nie można skasować zbioru: ")) +
                          ui::ErrorText(static_cast<std::int16_t>(removed)),
                      name);
  return removed;
}

namespace {

// The file's closing line on the terminal mirror, when its loudness was measured.
void MirrorLoudness(const LoudnessFigures& loudness) {
  if (!loudness.measured) return;
  std::string line(base::Mz("Głośność "));
  line += std::string(DestinationRecord.Name.view()) + ".WAV: ";
  line += LoudnessFigureText(loudness.integrated) + " LUFS, LRA ";
  line += LoudnessFigureText(loudness.range) + std::string(base::Mz(" LU, szczyt "));
  line += LoudnessFigureText(loudness.true_peak) + " dBTP";
  host::session().Mirror(line);
}

// The envelope of the complete WAV, computed into the OBW beside it.
FileOutcome MakeEnvelope(const base::String255& wav_name) {
  const base::String255 obw_name = FileName(Settings.WavDirectory, ".OBW");
  // A WAV that is no longer there, or no longer this run's, gets no envelope and fails.
  if (const std::uint16_t reopened = ReopenCode(wav_name); reopened != 0) {
    CurrentFileReport.wav = "";
    ReportFileError(reopened, wav_name);
    return FileOutcome::kNoWav;
  }
  const EnvelopeResult envelope = ComputeEnvelope(wav_name, obw_name, DestinationRecord.SampleRate,
                                                  SourceRecord.Name, DestinationRecord.Name);
  if (envelope.code != 0) {
    ReportFileError(envelope.code, obw_name);
    if (envelope.created) RemoveFile(obw_name);
    return FileOutcome::kNoEnvelope;
  }
  CurrentFileReport.obw = obw_name;
  return FileOutcome::kConverted;
}

// The WAV could not be made whole: told with its code and its name, and removed again
// when this run made it. None of this run is left.
FileOutcome WavFailed(std::uint16_t code, const base::String255& wav_name, bool made = true) {
  ReportFileError(code, wav_name);
  if (made) RemoveFile(wav_name);
  return FileOutcome::kNoWav;
}

// The source is closed before the WAV's failure is told; its reads are over.
void CloseSource(runtime::DataFile& mp2) {
  runtime::Close(mp2);
  runtime::IoResult();
}

// Closes both files; the WAV's close may be where the last bytes fail to reach the
// disk. The code that kept the WAV's data from being written whole, or 0.
std::uint16_t CloseFiles(runtime::DataFile& mp2, runtime::DataFile& wav, DecodeEnd end) {
  CloseSource(mp2);  // a failed read has been taken as it happened
  runtime::Close(wav);
  const std::uint16_t closed = runtime::IoResult();
  return end == DecodeEnd::kWriteFailed ? BatchFile.write_error : closed;
}

// What ends a file's conversion before its WAV is completed, after the decoding: a read
// of the source that failed (its code, shown with the source's name), or a source that
// gave no audio at all (empty, a tag alone, text, junk: no frame in it), shown in the
// words the program has for a file of a format it does not know. False: the WAV is to
// be completed.
bool SourceFailed(DecodeEnd end, const base::String255& source_name) {
  if (end == DecodeEnd::kReadFailed) {
    ReportFileError(BatchFile.read_error, source_name);
    return true;
  }
  if (end != DecodeEnd::kSourceDone || BatchFile.pcm_bytes > 0) return false;
  CurrentFileReport.status = FileStatus::kNoAudio;
  ShowFileErrorCode(runtime::kUnknownFormat, "", source_name);
  return true;
}

// The completion's outcome: its own code, or 101 when the WAV's sizes do not agree with
// its length (the description could not be appended whole).
std::uint16_t CompleteDestination() {
  soundfile::CompleteSoundFile(DestinationRecord);
  if (runtime::LastFileError != 0) return static_cast<std::uint16_t>(runtime::LastFileError);
  return soundfile::WavLengthsAgree(DestinationRecord.Path) ? 0 : runtime::kIoShortWrite;
}

}  // namespace

base::ShortString<8> BaseNameOf(std::string_view found_name) {
  base::ShortString<8> name(found_name);
  const std::size_t dot = name.view().find('.');
  if (dot != std::string_view::npos) name = name.view().substr(0, dot);
  base::UpperCaseText(name);
  return name;
}

FileOutcome ConvertFile(std::string_view found_name) {
  runtime::LastFileError = 0;
  BatchFile.base_name = BaseNameOf(found_name);
  BatchFile.header_found = false;
  BeginFileReport(FileName(Settings.Mp2Directory, ".MP2"));
  ReadSource();
  // A source this run may not read is reported before any WAV is made for it: an empty
  // WAV counted as converted would hide the failure.
  runtime::IoResult();
  runtime::DataFile mp2;
  if (const std::uint16_t opened = OpenSource(mp2); opened != 0) {
    ReportFileError(opened, base::String255(SourceRecord.Path));
    return FileOutcome::kNoWav;
  }
  CreateDestination();
  const base::String255 wav_name(DestinationRecord.Path);
  // A WAV that cannot be created is someone else's file or place: left as it is. One
  // that was created but could not take its placeholder header (a full disk) goes again.
  if (const std::uint16_t created = runtime::LastFileError; created != 0) {
    CloseSource(mp2);
    return WavFailed(created, wav_name, riff::FileExists(wav_name));
  }

  // Every open of the WAV again reaches the file this run created or fails (the host
  // refuses another file that has come under its name, as when its directory was
  // renamed or swapped meanwhile): such a WAV is a failed file.
  runtime::DataFile wav;
  if (const std::uint16_t opened = OpenDestination(wav); opened != 0) {
    CloseSource(mp2);
    return WavFailed(opened, wav_name);
  }
  OpenProgressWindow(mp2);
  BeginLoudness(Settings.MeasureLoudness, SourceRecord.SampleRate, SourceRecord.Channels);
  const DecodeEnd end = DecodeLoop(mp2, wav);
  const LoudnessFigures loudness = EndLoudness();
  TakeDecodedFormat();
  SetDestinationLengths(wav);
  std::uint16_t wav_error = CloseFiles(mp2, wav, end);
  ui::CloseProgress();
  // The WAV of a source that failed or held no audio goes again: not even its header
  // could tell the truth.
  if (SourceFailed(end, base::String255(SourceRecord.Path))) {
    RemoveFile(wav_name);
    return FileOutcome::kNoWav;
  }
  // The completion opens the WAV again several times; one that is no longer this run's
  // (its directory renamed or swapped) is refused at the first, with the code that says so.
  if (wav_error == 0) wav_error = ReopenCode(wav_name);
  if (wav_error == 0) wav_error = CompleteDestination();
  // A WAV whose header would not tell the truth about its bytes is not left behind.
  if (wav_error != 0) return WavFailed(wav_error, wav_name);
  ReportWav(wav_name, end);
  ReportStreamLength();
  if (end == DecodeEnd::kRiffLimit) {
    const base::String255 cut(base::Mz("Zbiór WAV skrócony do granicy 4 GB"));
    CurrentFileReport.message = cut;
    ui::ShowInfo(cut, wav_name);
  }

  const FileOutcome outcome = MakeEnvelope(wav_name);
  // The loudness of a WAV that is left, measured over the PCM it holds.
  if (outcome != FileOutcome::kNoWav) {
    CurrentFileReport.loudness = loudness;
    MirrorLoudness(loudness);
  }
  return outcome;
}

}  // namespace driver
