#include "driver/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/little_endian.h"
#include "driver/true_peak.h"
#include "host/run_time_errors.h"

namespace driver {

namespace {

// The meter's threads. The measurement runs beside the decoding, on two threads of its
// own: one feeds libebur128's integrated loudness and loudness range, the other the true
// peak (TruePeak). The decoding hands them blocks of PCM through a ring of a few blocks
// (Pipe); when the ring is full, the decoding waits for the slower of them. They are
// started for a file's first PCM and joined when its figures are asked for
// (EndLoudness), when a new file begins, and at the program's exit; the run-time error
// report ends the process at once, without joining.
//
// The threads run nothing but the measurement: no program code that could reach the
// fault guard (whose handler jumps back into the main thread) and no allocation. Every
// signal is blocked on them, so that the operator's stop reaches the main thread; a
// fault of their own ends the process as the system ends it.

// Integrated loudness and loudness range (which bring the momentary and short-term
// blocks along). The blocks are kept exactly, not in the library's histogram of 0.1 LU
// steps.
constexpr int kMode = EBUR128_MODE_I | EBUR128_MODE_LRA;

constexpr std::size_t kBlockFrames = 4800;  // 100 ms at 48 kHz
constexpr std::size_t kRingBlocks = 8;

struct StateDeleter {
  void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

// Blocks of samples from the decoding to the two threads; each block is kept until both
// have measured it.
class Pipe {
 public:
  static constexpr int kReaders = 2;

  void Open(std::size_t block_samples) {
    for (Block& block : blocks_) block.samples.assign(block_samples, 0);
    written_ = 0;
    read_.fill(0);
    closed_ = false;
  }
  // The block to fill next, once the readers have left it.
  std::vector<short>& Free() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return written_ - Slowest() < kRingBlocks; });
    return blocks_[written_ % kRingBlocks].samples;
  }
  void Write(std::size_t frames) {
    {
      std::lock_guard lock(mutex_);
      blocks_[written_ % kRingBlocks].frames = frames;
      ++written_;
    }
    filled_.notify_all();
  }
  void Close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    filled_.notify_all();
  }
  // The next block for a reader; false once the pipe is closed and read out.
  bool Next(int reader, const short*& samples, std::size_t& frames) {
    std::unique_lock lock(mutex_);
    filled_.wait(lock, [&] { return read_[reader] < written_ || closed_; });
    if (read_[reader] == written_) return false;
    const Block& block = blocks_[read_[reader] % kRingBlocks];
    samples = block.samples.data();
    frames = block.frames;
    return true;
  }
  void Done(int reader) {
    {
      std::lock_guard lock(mutex_);
      ++read_[reader];
    }
    freed_.notify_one();
  }

 private:
  struct Block {
    std::vector<short> samples;
    std::size_t frames = 0;
  };
  std::uint64_t Slowest() const { return *std::min_element(read_.begin(), read_.end()); }

  std::array<Block, kRingBlocks> blocks_;
  std::mutex mutex_;
  std::condition_variable filled_;
  std::condition_variable freed_;
  std::uint64_t written_ = 0;
  std::array<std::uint64_t, kReaders> read_{};
  bool closed_ = false;
};

struct Meter {
  bool wanted = false;
  std::uint16_t rate = 0;
  std::uint16_t channels = 0;
  std::unique_ptr<ebur128_state, StateDeleter> state;
  TruePeak true_peak;
  bool running = false;
  bool refused = false;                 // the library would not measure this format
  std::uint64_t frames = 0;             // sample frames measured
  std::array<std::uint8_t, 4> carry{};  // the bytes of a sample frame cut between two calls
  std::uint32_t carry_bytes = 0;
  std::vector<short>* block = nullptr;  // the block being filled, from the pipe
  std::size_t block_frames = 0;
  Pipe pipe;
  std::thread loudness;
  std::thread peak;

  // Every block written is measured before the threads end.
  void Join() {
    if (!running) return;
    if (block_frames > 0) pipe.Write(block_frames);
    block = nullptr;
    block_frames = 0;
    pipe.Close();
    loudness.join();
    peak.join();
    running = false;
  }
  ~Meter() { Join(); }
};
Meter TheMeter;

void Measure(int reader) {
  host::KeepSignalsOffThisThread();
  const short* samples = nullptr;
  std::size_t frames = 0;
  while (TheMeter.pipe.Next(reader, samples, frames)) {
    if (reader == 0)
      ebur128_add_frames_short(TheMeter.state.get(), samples, frames);
    else
      TheMeter.true_peak.Add(samples, frames);
    TheMeter.pipe.Done(reader);
  }
}

std::uint32_t FrameBytes() {
  return 2u * TheMeter.channels;
}

bool Start() {
  if (TheMeter.running || TheMeter.refused) return TheMeter.running;
  if (TheMeter.rate > 0 && TheMeter.channels > 0) {
    TheMeter.state.reset(ebur128_init(TheMeter.channels, TheMeter.rate, kMode));
    if (TheMeter.state && !TheMeter.true_peak.Start(TheMeter.rate, TheMeter.channels))
      TheMeter.state.reset();
  }
  TheMeter.refused = !TheMeter.state;
  if (TheMeter.refused) return false;
  TheMeter.pipe.Open(kBlockFrames * TheMeter.channels);
  TheMeter.loudness = std::thread(Measure, 0);
  TheMeter.peak = std::thread(Measure, 1);
  TheMeter.running = true;
  return true;
}

// Whole sample frames into the blocks of the pipe.
void Add(const std::uint8_t* pcm, std::uint32_t bytes) {
  const std::size_t channels = TheMeter.channels;
  std::size_t frames = bytes / FrameBytes();
  TheMeter.frames += frames;
  while (frames > 0) {
    if (!TheMeter.block) TheMeter.block = &TheMeter.pipe.Free();
    const std::size_t take = std::min(frames, kBlockFrames - TheMeter.block_frames);
    short* out = TheMeter.block->data() + TheMeter.block_frames * channels;
    for (std::size_t i = 0; i < take * channels; ++i)
      out[i] = static_cast<short>(base::GetLe16(pcm + 2 * i));
    pcm += take * FrameBytes();
    frames -= take;
    TheMeter.block_frames += take;
    if (TheMeter.block_frames == kBlockFrames) {
      TheMeter.pipe.Write(kBlockFrames);
      TheMeter.block = nullptr;
      TheMeter.block_frames = 0;
    }
  }
}

double Decibels(double factor) {
  return factor > 0 ? 20.0 * std::log10(factor) : -std::numeric_limits<double>::infinity();
}

void Reset() {
  TheMeter.Join();
  TheMeter.wanted = false;
  TheMeter.rate = 0;
  TheMeter.channels = 0;
  TheMeter.state.reset();
  TheMeter.refused = false;
  TheMeter.frames = 0;
  TheMeter.carry_bytes = 0;
}

}  // namespace

void BeginLoudness(bool wanted, std::uint16_t rate, std::uint16_t channels) {
  Reset();
  TheMeter.wanted = wanted;
  SetLoudnessFormat(rate, channels);
}

bool LoudnessAwaitsPcm() {
  return TheMeter.wanted && !TheMeter.running && !TheMeter.refused;
}

void SetLoudnessFormat(std::uint16_t rate, std::uint16_t channels) {
  if (TheMeter.running || TheMeter.refused) return;
  TheMeter.rate = rate;
  TheMeter.channels = channels;
}

void MeasurePcm(const std::uint8_t* pcm, std::uint32_t bytes) {
  if (!TheMeter.wanted || bytes == 0 || !Start()) return;
  const std::uint32_t frame = FrameBytes();
  // The rest of a sample frame begun in the call before.
  if (TheMeter.carry_bytes > 0) {
    const std::uint32_t take = std::min(bytes, frame - TheMeter.carry_bytes);
    std::copy(pcm, pcm + take, TheMeter.carry.begin() + TheMeter.carry_bytes);
    TheMeter.carry_bytes += take;
    pcm += take;
    bytes -= take;
    if (TheMeter.carry_bytes < frame) return;
    Add(TheMeter.carry.data(), frame);
    TheMeter.carry_bytes = 0;
  }
  const std::uint32_t whole = bytes - bytes % frame;
  Add(pcm, whole);
  std::copy(pcm + whole, pcm + bytes, TheMeter.carry.begin());
  TheMeter.carry_bytes = bytes - whole;
}

LoudnessFigures EndLoudness() {
  TheMeter.Join();
  LoudnessFigures figures;
  if (TheMeter.state && TheMeter.frames > 0) {
    ebur128_state* state = TheMeter.state.get();
    figures.measured = ebur128_loudness_global(state, &figures.integrated) == EBUR128_SUCCESS &&
                       ebur128_loudness_range(state, &figures.range) == EBUR128_SUCCESS;
    figures.true_peak = Decibels(TheMeter.true_peak.Peak());
  }
  if (!figures.measured) figures = {};
  Reset();
  return figures;
}

std::string LoudnessFigureText(double value) {
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::array<char, 32> text{};
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 1);
  if (error != std::errc()) return "nan";
  return std::string(text.data(), end);
}

}  // namespace driver
