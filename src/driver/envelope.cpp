#include "driver/envelope.h"

#include <algorithm>

#include "base/little_endian.h"
#include "base/mazovia.h"
#include "runtime/file_layer.h"
#include "soundfile/wav.h"
#include "ui/progress.h"

namespace driver {

std::uint16_t SamplesPerBlock = 0;

namespace {

constexpr int kMaxBlockFrames = 480;  // the block of a 48000 Hz file
constexpr int kMaxChannels = 2;

// The working storage of the computation: one instance, reused for every file.
struct EnvelopeStorage {
  std::array<std::int16_t, std::size_t{kMaxBlockFrames} * kMaxChannels> block;
  std::int16_t maximum;  // the block's running maximum over every channel
  std::int32_t block_number;
  std::int32_t block_count;
  std::uint32_t bytes_read;  // the progress value; a WAV may pass 2 GB
  // Peak bytes wait here and go to the OBW file in runs, not one write per block.
  std::array<std::uint8_t, 4096> peaks;
  std::uint16_t peaks_pending;
};
EnvelopeStorage storage;

// The first code that kept the OBW from being written whole; 0 while all went in.
std::uint16_t obw_failure = 0;

void NoteObwResult(std::uint16_t code) {
  if (obw_failure == 0) obw_failure = code;
}

void FlushPeaks(runtime::DataFile& obw) {
  if (storage.peaks_pending == 0) return;
  std::uint16_t done = 0;
  runtime::BlockWrite(obw, storage.peaks.data(), storage.peaks_pending, &done);
  if (done < storage.peaks_pending) NoteObwResult(runtime::kIoShortWrite);
  storage.peaks_pending = 0;
}

// The largest of `count` samples and `start`. The peak byte takes the greater of the
// channels' maxima, which is the largest sample of any channel: one pass over the
// interleaved samples serves every channel count. Runs of a fixed length, each reduced
// into a local, are a loop that the compiler turns into vector maxima.
std::int16_t RunningMaximum(std::int16_t start, const std::int16_t* sample, int count) {
  constexpr int kRun = 64;
  std::int16_t highest = start;
  int i = 0;
  for (; i + kRun <= count; i += kRun) {
    std::int16_t run = highest;
    for (int k = 0; k < kRun; ++k) run = std::max(run, sample[i + k]);
    highest = run;
  }
  for (; i < count; ++i) highest = std::max(highest, sample[i]);
  return highest;
}

// Reads one block and gives its positive peak over every channel, div 256. The maximum
// starts at 0, so a block of silence or of negative samples gives 0. Up to 48000 Hz a
// block is one read into the buffer; a higher rate's block is read in pieces rather than
// past it. False when the file ends before the block does.
bool ReadBlockPeak(runtime::DataFile& wav, int channels, std::uint8_t& peak) {
  storage.maximum = 0;
  for (int left = SamplesPerBlock; left > 0;) {
    const int frames = std::min(left, kMaxBlockFrames);
    const auto bytes = static_cast<std::uint16_t>(frames * channels * 2);
    std::uint16_t done = 0;
    runtime::BlockRead(wav, storage.block.data(), bytes, &done);
    storage.bytes_read += done;
    if (done < bytes) return false;
    storage.maximum = RunningMaximum(storage.maximum, storage.block.data(), frames * channels);
    left -= frames;
  }
  peak = static_cast<std::uint8_t>(storage.maximum / 256);
  return true;
}

}  // namespace

std::uint16_t WriteObwHeader(const ObwHeader& header, const base::String255& obw_name) {
  runtime::DataFile obw;
  runtime::Assign(obw, obw_name);
  // The open's own result tells whether the file exists; a code left by an earlier step
  // would make an existing OBW look missing and empty it.
  runtime::IoResult();
  runtime::Reset(obw, 1);
  if (runtime::IoResult() != 0) runtime::Rewrite(obw, 1);
  const auto bytes = HeaderBytes(header);
  runtime::Seek(obw, 0);
  runtime::BlockWrite(obw, bytes.data(), kObwHeaderSize);
  runtime::Close(obw);
  return runtime::IoResult();
}

EnvelopeResult ComputeEnvelope(const base::String255& wav_name, const base::String255& obw_name,
                               std::uint16_t sample_rate, const base::ShortString<8>& source_name,
                               const base::ShortString<8>& destination_name) {
  runtime::DataFile wav;
  runtime::DataFile obw;
  ObwHeader header;
  obw_failure = 0;
  runtime::IoResult();  // only this computation's results count below
  runtime::Assign(obw, obw_name);
  runtime::Rewrite(obw, 1);
  // The create's own code: what stands where the OBW goes and cannot be made one
  // (a FIFO, a directory, a write-protected file) says why, and is left alone.
  if (const std::uint16_t created = runtime::IoResult(); created != 0) return {created, false};
  runtime::Close(obw);
  NoteObwResult(runtime::IoResult());
  InitObwHeader(header);
  NoteObwResult(WriteObwHeader(header, obw_name));

  SamplesPerBlock = static_cast<std::uint16_t>(sample_rate / 100);

  runtime::Assign(wav, wav_name);
  runtime::Reset(wav, 1);
  NoteObwResult(runtime::IoResult());  // no envelope of a WAV that could not be read
  // The library delivers one channel for a mono source, so a frame is channels x 2 bytes;
  // reading mono as stereo would halve the time each peak byte covers.
  soundfile::WavHeader wav_header;  // bytes a short file does not hold stay 0
  runtime::BlockRead(wav, wav_header.bytes.data(), soundfile::kWavHeaderSize);
  const int channels = wav_header.Get16(soundfile::kWavChannelsAt) == 1 ? 1 : 2;
  const std::uint32_t audio_length = wav_header.Get32(soundfile::kWavDataLengthAt);
  runtime::Seek(wav, soundfile::kWavHeaderSize);
  runtime::IoResult();  // a short header only means no blocks
  runtime::Reset(obw, 1);
  NoteObwResult(runtime::IoResult());
  runtime::Seek(obw, kObwHeaderSize);

  storage.bytes_read = 0;
  storage.peaks_pending = 0;
  ui::ProgressTotal = static_cast<float>(static_cast<std::uint32_t>(runtime::FileSize(wav)));
  ui::OpenProgress(base::String255(base::Mz("Konwersja zbioru ")) + source_name + ".WAV na " +
                       destination_name + ".OBW",
                   "Przerwij", 1);

  const std::uint32_t frame_bytes = 2u * static_cast<std::uint32_t>(channels);
  const std::uint32_t block_bytes = frame_bytes * SamplesPerBlock;
  const std::uint32_t frames = audio_length / frame_bytes;
  storage.block_count =
      block_bytes == 0 ? 0 : static_cast<std::int32_t>(audio_length / block_bytes);
  for (storage.block_number = 1; storage.block_number <= storage.block_count;
       ++storage.block_number) {
    ui::UpdateProgress(static_cast<float>(storage.bytes_read));
    // A data chunk that claims more than the file holds: peaks for whole blocks only.
    if (!ReadBlockPeak(wav, channels, storage.peaks[storage.peaks_pending])) break;
    ++storage.peaks_pending;
    if (storage.peaks_pending == storage.peaks.size()) FlushPeaks(obw);
  }
  FlushPeaks(obw);

  const std::int32_t obw_size = runtime::FileSize(obw);
  runtime::Close(wav);
  runtime::IoResult();  // the WAV's reads are not the OBW's concern
  runtime::Close(obw);  // the last peaks may only reach the disk here
  NoteObwResult(runtime::IoResult());

  header.chunk_size = static_cast<std::uint32_t>(obw_size - 8);
  header.block_size = SamplesPerBlock;
  header.peak_frames = (SamplesPerBlock == 0 ? 0 : frames / SamplesPerBlock) + 1;
  header.peak_of_peaks = 0xFFFFFFFF;
  NoteObwResult(WriteObwHeader(header, obw_name));
  ui::CloseProgress();
  return {obw_failure, true};
}

}  // namespace driver
