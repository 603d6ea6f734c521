#include "driver/batch.h"

#include <algorithm>
#include <string>

#include "base/little_endian.h"
#include "base/mazovia.h"
#include "base/text.h"
#include "decoder/decoder.h"
#include "driver/envelope.h"
#include "driver/error_tone.h"
#include "driver/settings.h"
#include "driver/usage.h"
#include "host/machine.h"
#include "riff/file_names.h"
#include "riff/info_list.h"
#include "runtime/file_layer.h"
#include "soundfile/wav.h"
#include "ui/button.h"
#include "ui/decision.h"
#include "ui/drawing.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/message_box.h"
#include "ui/progress.h"

namespace driver {

soundfile::SoundFileRecord SourceRecord;
soundfile::SoundFileRecord DestinationRecord;
DecodingBuffers Decoding;
BatchFileState BatchFile;
std::int16_t ConvertedCount = 0;

namespace {

constexpr std::uint16_t kRefillBytes = 2048;
constexpr std::uint16_t kWavHeaderBytes = 44;
constexpr std::int32_t kWavHeaderWords = kWavHeaderBytes / 2;
constexpr decoder::DecoderStream kStream = 0;
constexpr std::uint8_t kYesNoMode = 2;
// A refill brings at most 2048 bytes, about twenty Layer II frames of the smallest kind;
// a library that answers this often without asking for input or giving PCM is stuck.
constexpr std::int32_t kMaxFruitlessCalls = 64;
// The most PCM a byte of MPEG audio decodes to, generously: a stream of 8 kbit/s, the
// lowest bit rate a header names, brings 1000 bytes a second, and 16-bit stereo at
// 48 kHz, the most a file's format can be, takes 192,000; twice that leaves room for
// free format below 8 kbit/s. One frame more than that is allowed.
constexpr std::int64_t kMaxPcmPerFedByte = 384;
constexpr std::int64_t kPcmAllowance = 4608;

// ---- Title block ------------------------------------------------------------------

void ShowTitleBlock() {
  struct TitleLine {
    std::int16_t y;
    base::String255 text;
  };
  constexpr std::int16_t kTitleX = 128;
  const base::String255 stars(std::string(46, '*'));
  const TitleLine lines[] = {
      {30, base::Mz("ZARYSEK  - wyznaczenie obwiedni zbiorów *.MP2")},
      {45, kVersionLine},
      {60, base::Mz("Uwagi i pytania: dział techniczny fonoteki")},
      {75, stars},
      {90, base::Mz("Wybrane nastawy (zbiór INI):")},
      {105, base::Mz("Katalog zbiorów MP2:   ") + Settings.Mp2Directory},
      {120, base::Mz("Katalog zbiorów WAV:   ") + Settings.WavDirectory},
      {150,
       base::Mz("Kasowanie zbiorów WAV: ") + base::String255(Settings.DeleteWav ? "TAK" : "NIE")},
      {165, stars},
  };
  // On the screen when graphics runs (mirrored for an operator on a terminal), else on
  // the text console.
  const bool draw = ui::GraphicsRunning();
  for (const TitleLine& line : lines) {
    if (draw) {
      ui::DrawShadowText(kTitleX, line.y, line.text);
      host::console().Mirror(line.text);
    } else {
      host::console().WriteLine(line.text);
    }
  }
}

// ---- Decode loop ------------------------------------------------------------------

// Declares the bytes really read: at the end of the file a refill brings nothing, and
// the library is not fed stale bytes of the block before. The first empty feed tells it
// that the file has ended, so that it decodes the frame it still holds.
bool Refill(runtime::DataFile& mp2) {
  std::uint16_t done = 0;
  runtime::BlockRead(mp2, Decoding.input.data(), kRefillBytes, &done);
  if (done == 0 && BatchFile.input_ended) return false;
  BatchFile.input_ended = done == 0;
  BatchFile.fed_bytes += done;
  BatchFile.progress += done / 2;
  BatchFile.fruitless_calls = 0;
  Decoding.available = done;
  decoder::CallDecoder(Decoding.input.data(), &Decoding.available, decoder::kFeedCommand, kStream,
                       nullptr, nullptr);
  return true;
}

// Repeats the command until the library answers 0. False when it asks for input that the
// file no longer has (what it held has been decoded) or when it is stuck.
bool CallUntilReady(std::uint8_t command, std::uint16_t needs_input, runtime::DataFile& mp2) {
  const bool decode = command == decoder::kDecodeFrameCommand;
  while (BatchFile.fruitless_calls < kMaxFruitlessCalls) {
    ++BatchFile.fruitless_calls;
    // The library sets the length it produced; every call offers the whole buffer again.
    if (decode) Decoding.output_length = static_cast<std::uint16_t>(Decoding.output.size());
    BatchFile.last_result = decoder::CallDecoder(
        Decoding.input.data(), &Decoding.available, command, kStream,
        decode ? Decoding.output.data() : nullptr, decode ? &Decoding.output_length : nullptr);
    if (BatchFile.last_result == decoder::kDecoderReady) return true;
    if (BatchFile.last_result == needs_input && !Refill(mp2)) return false;
  }
  return false;
}

bool FindAndDecodeFrame(runtime::DataFile& mp2) {
  if (!CallUntilReady(decoder::kFindFrameCommand, decoder::kFindNeedsInput, mp2)) return false;
  BatchFile.header_found = true;
  if (!CallUntilReady(decoder::kDecodeFrameCommand, decoder::kDecodeNeedsInput, mp2)) return false;
  BatchFile.frame_pending = true;
  return true;
}

// How the decoding of one file ended.
enum class DecodeEnd : std::uint8_t {
  kSourceDone,   // no more frames (the file's end, or a library that is stuck)
  kAborted,      // the operator confirmed the abort
  kWriteFailed,  // a write to the WAV failed; its code is in BatchFile.write_error
  kRiffLimit,    // the WAV holds as much as a RIFF file can
};

// Where the WAV's audio data must end so that the file, its description included,
// stays within the 32-bit sizes of a RIFF (and a DOS) file; even, as every size is.
std::uint32_t WavDataEnd() {
  constexpr std::uint32_t kLargestEvenSize = 0xFFFFFFFE;
  return kLargestEvenSize - riff::InfoListSize(riff::CurrentDescription);
}

// The pending frame's PCM bytes, never more than the buffer holds.
std::uint16_t FrameBytes() {
  return std::min<std::uint16_t>(Decoding.output_length,
                                 static_cast<std::uint16_t>(Decoding.output.size()));
}

// Appends the pending frame, at the RIFF limit only its whole sample frames that still
// fit. False when the file's decoding must end there; nothing is written after a
// failed write, so the WAV never gets a hole of lost PCM.
bool WriteFrame(runtime::DataFile& wav, std::uint32_t data_end, DecodeEnd& end) {
  // A multiple of 4 bytes is whole sample frames whether the PCM is stereo or mono (the
  // decoded channels are only known once the decoding is over).
  constexpr std::uint32_t kWholeFrames = 4;
  std::uint32_t bytes = FrameBytes();
  const auto at = static_cast<std::uint32_t>(runtime::FilePos(wav));
  const std::uint32_t room = at < data_end ? data_end - at : 0;
  if (bytes > room) {
    bytes = room - room % kWholeFrames;
    end = DecodeEnd::kRiffLimit;
  }
  runtime::IoResult();  // only this write's own result counts
  runtime::BlockWrite(wav, Decoding.output.data(), static_cast<std::uint16_t>(bytes));
  BatchFile.write_error = runtime::IoResult();
  if (BatchFile.write_error != 0) end = DecodeEnd::kWriteFailed;
  BatchFile.pcm_bytes += bytes;
  if (bytes > 0) BatchFile.fruitless_calls = 0;
  return BatchFile.write_error == 0 && end != DecodeEnd::kRiffLimit;
}

// After a "~Nie" the decoding goes on; the "Przerwij" button is drawn at rest again.
// The operator's stop (the window closed, a signal) is a confirmed abort, also while
// the question is up.
bool AbortConfirmed() {
  if (host::OperatorStopRaised()) return true;
  ui::AskDecision(base::Mz("Czy przerwać konwersje ?"), "", kYesNoMode);
  if (ui::CurrentEvent.code == ui::kAnswerYes || host::OperatorStopRaised()) return true;
  ui::ReleaseButton(ui::AbortButton);
  return false;
}

// Whether the PCM written would stay within what the bytes fed can decode to.
bool WithinPcmBound(std::uint16_t bytes) {
  return BatchFile.pcm_bytes + bytes <= BatchFile.fed_bytes * kMaxPcmPerFedByte + kPcmAllowance;
}

// Ends when the operator confirms an abort, or when the library asks for more input at
// the end of the file, or when it is stuck or gives more PCM than its input can hold:
// the WAV then holds what was decoded. Ends as well at the first failed write and at
// the RIFF limit.
DecodeEnd DecodeLoop(runtime::DataFile& mp2, runtime::DataFile& wav) {
  BatchFile.frame_pending = false;
  BatchFile.fruitless_calls = 0;
  BatchFile.input_ended = false;
  BatchFile.fed_bytes = 0;
  BatchFile.pcm_bytes = 0;
  BatchFile.write_error = 0;
  const std::uint32_t data_end = WavDataEnd();
  DecodeEnd end = DecodeEnd::kSourceDone;
  decoder::CallDecoder(nullptr, nullptr, decoder::kResetCommand, kStream, nullptr, nullptr);
  for (;;) {
    ui::UpdateProgress(static_cast<float>(BatchFile.progress));
    if ((ui::PollAbort() || host::OperatorStopRaised()) && AbortConfirmed())
      return DecodeEnd::kAborted;
    if (!BatchFile.frame_pending && !FindAndDecodeFrame(mp2)) return end;
    if (BatchFile.frame_pending) {
      BatchFile.frame_pending = false;
      if (!WithinPcmBound(FrameBytes())) return end;
      if (!WriteFrame(wav, data_end, end)) return end;
    }
  }
}

// ---- One file -----------------------------------------------------------------------

base::String255 FileName(const base::String255& directory, const char* extension) {
  return directory + "\\" + BatchFile.base_name + extension;
}

void ReadSource() {
  soundfile::FillSoundFileDefaults(SourceRecord, soundfile::kSigDefaults);
  SourceRecord.Name = BatchFile.base_name;
  SourceRecord.Path = FileName(Settings.Mp2Directory, ".MP2");
  soundfile::ReadSoundFile(SourceRecord, 1);
}

// A copy of the source with the WAV's kind and names; creating it resets the shared
// description, so the WAV gets the defaults, not the source's .DAT description.
void CreateDestination() {
  soundfile::FillSoundFileDefaults(DestinationRecord, soundfile::kWavDefaults);
  DestinationRecord = SourceRecord;
  DestinationRecord.Kind = soundfile::FileKind::kWav;
  DestinationRecord.Name = BatchFile.base_name;
  DestinationRecord.Path = FileName(Settings.WavDirectory, ".WAV");
  soundfile::CreateSoundFile(DestinationRecord);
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

void OpenDestination(runtime::DataFile& wav) {
  runtime::Assign(wav, DestinationRecord.Path);
  runtime::Reset(wav, 1);
  runtime::Seek(wav, kWavHeaderBytes);
}

void OpenProgressWindow(runtime::DataFile& mp2) {
  BatchFile.progress = 0;
  ui::ProgressTotal = static_cast<float>(runtime::FileSize(mp2) / 2);
  ui::OpenProgress(base::String255("Konwersja zbioru ") + SourceRecord.Name + ".MP2 na " +
                       DestinationRecord.Name + ".WAV",
                   "Przerwij", 1);
}

// The WAV says what it holds: the rate and channels of the PCM the library produced,
// where it tells them, win over those of the first frame header.
void TakeDecodedFormat() {
  Decoding.output_length = static_cast<std::uint16_t>(Decoding.output.size());
  if (decoder::CallDecoder(nullptr, nullptr, decoder::kFormatCommand, kStream,
                           Decoding.output.data(),
                           &Decoding.output_length) != decoder::kDecoderReady ||
      Decoding.output_length != decoder::kFormatBytes)
    return;
  const std::uint16_t rate = base::GetLe16(&Decoding.output[0]);
  const std::uint16_t channels = base::GetLe16(&Decoding.output[2]);
  if (rate == 0 || channels < 1 || channels > 2) return;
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

// What became of one file. Only a converted file is counted; a failed one has been
// reported to the operator, and the batch goes on with the next.
enum class FileOutcome : std::uint8_t {
  kConverted,   // WAV and OBW complete (the decoding may have been aborted)
  kNoWav,       // the WAV could not be made whole: none of this run is left
  kNoEnvelope,  // the WAV is complete, its OBW could not be written
};

// The error box with the code's own message and the file's name.
void ReportFileError(std::uint16_t code, const base::String255& name) {
  ui::ShowErrorCode(static_cast<std::int16_t>(code), "", name);
}

void RemoveFile(const base::String255& name) {
  runtime::DataFile file;
  runtime::Assign(file, name);
  runtime::Erase(file);
  runtime::IoResult();
}

// Closes both files; the WAV's close may be where the last bytes fail to reach the
// disk. The code that kept the WAV's data from being written whole, or 0.
std::uint16_t CloseFiles(runtime::DataFile& mp2, runtime::DataFile& wav, DecodeEnd end) {
  runtime::Close(mp2);
  runtime::IoResult();  // the source's reads are not reported
  runtime::Close(wav);
  const std::uint16_t closed = runtime::IoResult();
  return end == DecodeEnd::kWriteFailed ? BatchFile.write_error : closed;
}

// The completion's outcome: its own code, or 101 when the WAV's sizes do not agree with
// its length (the description could not be appended whole).
std::uint16_t CompleteDestination() {
  soundfile::CompleteSoundFile(DestinationRecord);
  if (runtime::LastFileError != 0) return static_cast<std::uint16_t>(runtime::LastFileError);
  return soundfile::WavLengthsAgree(DestinationRecord.Path) ? 0 : runtime::kIoShortWrite;
}

FileOutcome ConvertFile(std::string_view found_name) {
  runtime::LastFileError = 0;
  BatchFile.base_name = BaseNameOf(found_name);
  BatchFile.header_found = false;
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
    runtime::Close(mp2);
    runtime::IoResult();
    if (riff::FileExists(wav_name)) RemoveFile(wav_name);
    ReportFileError(created, wav_name);
    return FileOutcome::kNoWav;
  }

  runtime::DataFile wav;
  OpenDestination(wav);
  OpenProgressWindow(mp2);
  const DecodeEnd end = DecodeLoop(mp2, wav);
  TakeDecodedFormat();
  SetDestinationLengths(wav);
  std::uint16_t wav_error = CloseFiles(mp2, wav, end);
  ui::CloseProgress();
  if (wav_error == 0) wav_error = CompleteDestination();
  // A WAV whose header would not tell the truth about its bytes is not left behind.
  if (wav_error != 0) {
    RemoveFile(wav_name);
    ReportFileError(wav_error, wav_name);
    return FileOutcome::kNoWav;
  }
  if (end == DecodeEnd::kRiffLimit)
    ui::ShowInfo(base::Mz("Zbiór WAV skrócony do granicy 4 GB"), wav_name);

  const base::String255 obw_name = FileName(Settings.WavDirectory, ".OBW");
  if (riff::FileExists(wav_name)) {
    const std::uint16_t obw_error =
        ComputeEnvelope(wav_name, obw_name, DestinationRecord.SampleRate, SourceRecord.Name,
                        DestinationRecord.Name);
    if (obw_error != 0) {
      RemoveFile(obw_name);
      ReportFileError(obw_error, obw_name);
      return FileOutcome::kNoEnvelope;
    }
  }
  return FileOutcome::kConverted;
}

void DeleteWav() {
  runtime::DataFile wav;
  runtime::Assign(wav, DestinationRecord.Path);
  runtime::Erase(wav);
  runtime::LastFileError = runtime::IoResult();
  driver::ErrorTone();
}

void ShowConvertedCount() {
  ui::ShowInfo(
      base::String255("Zamienionych zbiorow *.MP2 -> ") + base::NumberText(ConvertedCount, 4), "");
}

}  // namespace

base::ShortString<8> BaseNameOf(std::string_view found_name) {
  base::ShortString<8> name(found_name);
  const std::size_t dot = name.view().find('.');
  if (dot != std::string_view::npos) name = name.view().substr(0, dot);
  base::UpperCaseText(name);
  return name;
}

void RunBatch() {
  ShowTitleBlock();
  decoder::LoadDecoderLibrary();
  if (host::dos().ParamCount() > 0) {
    driver::ErrorTone();
    return;
  }
  ConvertedCount = 0;
  host::SearchRec search;
  std::uint16_t found = host::dos().FindFirst((Settings.Mp2Directory + "\\*.MP2").view(),
                                              host::attr::kReadOnly | host::attr::kArchive, search);
  // After the operator's stop no further file is started.
  while (found == 0 && !host::OperatorStopRaised()) {
    const FileOutcome outcome = ConvertFile(search.found.name);
    if (outcome == FileOutcome::kConverted) ++ConvertedCount;
    found = host::dos().FindNext(search);
    if (Settings.DeleteWav && outcome != FileOutcome::kNoWav) DeleteWav();
  }
  decoder::ReleaseDecoderLibrary();
  if (!Settings.SkipSummary) ShowConvertedCount();
}

}  // namespace driver
