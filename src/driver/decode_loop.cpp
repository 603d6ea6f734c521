#include "driver/decode_loop.h"

#include <algorithm>

#include "base/little_endian.h"
#include "base/mazovia.h"
#include "decoder/decoder.h"
#include "driver/loudness.h"
#include "host/machine.h"
#include "riff/info_list.h"
#include "ui/button.h"
#include "ui/decision.h"
#include "ui/input.h"
#include "ui/progress.h"

namespace driver {

DecodingBuffers Decoding;
BatchFileState BatchFile;

namespace {

constexpr std::uint16_t kRefillBytes = 2048;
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

// Declares the bytes really read: at the end of the file a refill brings nothing, and
// the library is not fed stale bytes of the block before. The first empty feed tells it
// that the file has ended, so that it decodes the frame it still holds. A read that
// fails is no end of the file: the library is not fed, and the decoding ends there.
bool Refill(runtime::DataFile& mp2) {
  std::uint16_t done = 0;
  runtime::IoResult();  // only this read's own result counts
  runtime::BlockRead(mp2, Decoding.input.data(), kRefillBytes, &done);
  BatchFile.read_error = runtime::IoResult();
  if (BatchFile.read_error != 0) return false;
  if (done == 0 && BatchFile.input_ended) return false;
  BatchFile.input_ended = done == 0;
  BatchFile.fed_bytes += done;
  BatchFile.progress += done / 2;
  BatchFile.fruitless_calls = 0;
  Decoding.available = done;
  decoder::CallDecoder(Decoding.input.data(), &Decoding.available, host::DecoderCommand::kFeed,
                       kStream, nullptr, nullptr);
  return true;
}

// Repeats the command until the library answers 0. False when it asks for input that the
// file no longer has (what it held has been decoded) or when it is stuck.
bool CallUntilReady(host::DecoderCommand command, host::DecoderResult needs_input,
                    runtime::DataFile& mp2) {
  const bool decode = command == host::DecoderCommand::kDecodeFrame;
  while (BatchFile.fruitless_calls < kMaxFruitlessCalls) {
    ++BatchFile.fruitless_calls;
    // The library sets the length it produced; every call offers the whole buffer again.
    if (decode) Decoding.output_length = static_cast<std::uint16_t>(Decoding.output.size());
    BatchFile.last_result = decoder::CallDecoder(
        Decoding.input.data(), &Decoding.available, command, kStream,
        decode ? Decoding.output.data() : nullptr, decode ? &Decoding.output_length : nullptr);
    if (BatchFile.last_result == host::DecoderResult::kOk) return true;
    if (BatchFile.last_result == needs_input && !Refill(mp2)) return false;
  }
  return false;
}

bool FindAndDecodeFrame(runtime::DataFile& mp2) {
  if (!CallUntilReady(host::DecoderCommand::kFindFrame, host::DecoderResult::kFindNeedsInput, mp2))
    return false;
  BatchFile.header_found = true;
  if (!CallUntilReady(host::DecoderCommand::kDecodeFrame, host::DecoderResult::kDecodeNeedsInput,
                      mp2))
    return false;
  BatchFile.frame_pending = true;
  return true;
}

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

// The loudness is measured on the PCM the WAV receives, in the format the library says
// it decoded (once the first frame is out, what it says holds for the whole file).
void MeasureWritten(std::uint32_t bytes) {
  if (bytes == 0) return;
  std::uint16_t rate = 0;
  std::uint16_t channels = 0;
  if (LoudnessAwaitsPcm() && DecodedFormat(rate, channels)) SetLoudnessFormat(rate, channels);
  MeasurePcm(Decoding.output.data(), bytes);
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
  if (BatchFile.write_error == 0) MeasureWritten(bytes);
  return BatchFile.write_error == 0 && end != DecodeEnd::kRiffLimit;
}

// After a "~Nie" the decoding goes on; the "Przerwij" button is drawn at rest again.
// The operator's stop (the window closed, a signal) is a confirmed abort, also while
// the question is up.
bool AbortConfirmed() {
  if (host::OperatorStopRaised()) return true;
  const std::uint16_t answer =
      ui::AskDecision(base::Mz("Czy przerwać konwersje ?"), "", kYesNoMode);
  if (answer == ui::kAnswerYes || host::OperatorStopRaised()) return true;
  ui::ReleaseButton(ui::AbortButton);
  return false;
}

// Whether the PCM written would stay within what the bytes fed can decode to.
bool WithinPcmBound(std::uint16_t bytes) {
  return BatchFile.pcm_bytes + bytes <= BatchFile.fed_bytes * kMaxPcmPerFedByte + kPcmAllowance;
}

}  // namespace

// Ends when the operator confirms an abort, or when the library asks for more input at
// the end of the file, or when it is stuck or gives more PCM than its input can hold:
// the WAV then holds what was decoded. Ends as well at the first failed read or write
// and at the RIFF limit.
DecodeEnd DecodeLoop(runtime::DataFile& mp2, runtime::DataFile& wav) {
  BatchFile.frame_pending = false;
  BatchFile.fruitless_calls = 0;
  BatchFile.input_ended = false;
  BatchFile.fed_bytes = 0;
  BatchFile.pcm_bytes = 0;
  BatchFile.write_error = 0;
  BatchFile.read_error = 0;
  const std::uint32_t data_end = WavDataEnd();
  DecodeEnd end = DecodeEnd::kSourceDone;
  decoder::CallDecoder(nullptr, nullptr, host::DecoderCommand::kReset, kStream, nullptr, nullptr);
  for (;;) {
    ui::UpdateProgress(static_cast<float>(BatchFile.progress));
    if ((ui::PollAbort() || host::OperatorStopRaised()) && AbortConfirmed())
      return DecodeEnd::kAborted;
    if (!BatchFile.frame_pending && !FindAndDecodeFrame(mp2))
      return BatchFile.read_error != 0 ? DecodeEnd::kReadFailed : end;
    if (BatchFile.frame_pending) {
      BatchFile.frame_pending = false;
      if (!WithinPcmBound(FrameBytes())) return end;
      if (!WriteFrame(wav, data_end, end)) return end;
    }
  }
}

bool DecodedFormat(std::uint16_t& rate, std::uint16_t& channels) {
  // An answer of its own, so that a frame in the output buffer is not overwritten.
  std::array<std::uint8_t, host::kDecoderFormatBytes> answer{};
  std::uint16_t length = host::kDecoderFormatBytes;
  if (decoder::CallDecoder(nullptr, nullptr, host::DecoderCommand::kFormat, kStream, answer.data(),
                           &length) != host::DecoderResult::kOk ||
      length != host::kDecoderFormatBytes)
    return false;
  const std::uint16_t told_rate = base::GetLe16(&answer[0]);
  const std::uint16_t told_channels = base::GetLe16(&answer[2]);
  if (told_rate == 0 || told_channels < 1 || told_channels > 2) return false;
  rate = told_rate;
  channels = told_channels;
  return true;
}

}  // namespace driver
