#include "driver/batch.h"

#include <algorithm>
#include <string>

#include "base/mazovia.h"
#include "base/text.h"
#include "decoder/decoder.h"
#include "driver/envelope.h"
#include "driver/error_tone.h"
#include "driver/settings.h"
#include "host/machine.h"
#include "riff/file_names.h"
#include "runtime/file_layer.h"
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
      {45, "Wersja 1.0 z 2003.05.27"},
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
// the library is not fed stale bytes of the block before.
bool Refill(runtime::DataFile& mp2) {
  std::uint16_t done = 0;
  runtime::BlockRead(mp2, Decoding.input.data(), kRefillBytes, &done);
  if (done == 0) return false;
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

// After a "~Nie" the decoding goes on; the "Przerwij" button is drawn at rest again.
bool AbortConfirmed() {
  ui::AskDecision(base::Mz("Czy przerwać konwersje ?"), "", kYesNoMode);
  if (ui::CurrentEvent.code == ui::kAnswerYes) return true;
  ui::ReleaseButton(ui::AbortButton);
  return false;
}

// Ends when the operator confirms an abort, or when the library asks for more input at
// the end of the file, or when it is stuck: the WAV then holds what was decoded.
void DecodeLoop(runtime::DataFile& mp2, runtime::DataFile& wav) {
  BatchFile.frame_pending = false;
  BatchFile.fruitless_calls = 0;
  decoder::CallDecoder(nullptr, nullptr, decoder::kResetCommand, kStream, nullptr, nullptr);
  for (;;) {
    ui::UpdateProgress(static_cast<float>(BatchFile.progress));
    if (ui::PollAbort() && AbortConfirmed()) return;
    if (!BatchFile.frame_pending && !FindAndDecodeFrame(mp2)) return;
    if (BatchFile.frame_pending) {
      const auto bytes = std::min<std::uint16_t>(
          Decoding.output_length, static_cast<std::uint16_t>(Decoding.output.size()));
      runtime::BlockWrite(wav, Decoding.output.data(), bytes);
      if (bytes > 0) BatchFile.fruitless_calls = 0;
      BatchFile.frame_pending = false;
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
void OpenSource(runtime::DataFile& mp2) {
  runtime::Assign(mp2, SourceRecord.Path);
  runtime::ResetReadOnly(mp2, 1);
  runtime::Seek(mp2, 0);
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

void SetDestinationLengths(runtime::DataFile& wav) {
  DestinationRecord.FormatLength = 16;
  DestinationRecord.HeaderWords = kWavHeaderWords;
  DestinationRecord.DataWords =
      static_cast<std::int32_t>(runtime::FileSize(wav) / 2.0) - kWavHeaderWords;
  DestinationRecord.TotalWords = kWavHeaderWords + DestinationRecord.DataWords;
}

void ConvertFile(std::string_view found_name) {
  ++ConvertedCount;
  runtime::LastFileError = 0;
  BatchFile.base_name = BaseNameOf(found_name);
  BatchFile.header_found = false;
  ReadSource();
  CreateDestination();

  runtime::DataFile mp2;
  runtime::DataFile wav;
  OpenSource(mp2);
  OpenDestination(wav);
  OpenProgressWindow(mp2);
  DecodeLoop(mp2, wav);
  SetDestinationLengths(wav);
  runtime::Close(mp2);
  runtime::Close(wav);
  // The driver does not report its own file errors; left pending, they would be taken
  // for the outcome of the library's completion below.
  runtime::IoResult();
  ui::CloseProgress();
  soundfile::CompleteSoundFile(DestinationRecord);

  const base::String255 wav_name(DestinationRecord.Path);
  if (riff::FileExists(wav_name))
    ComputeEnvelope(wav_name, FileName(Settings.WavDirectory, ".OBW"), DestinationRecord.SampleRate,
                    SourceRecord.Name, DestinationRecord.Name);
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
  while (found == 0) {
    ConvertFile(search.found.name);
    found = host::dos().FindNext(search);
    if (Settings.DeleteWav) DeleteWav();
  }
  decoder::ReleaseDecoderLibrary();
  if (!Settings.SkipSummary) ShowConvertedCount();
}

}  // namespace driver
