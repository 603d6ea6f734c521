#include "driver/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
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

// The meter's threads. The measurement runs beside the decoding, on threads of its own
// that the decoding hands blocks of 100 ms of PCM through a ring (Pipe); when the ring is
// full, the decoding waits for the slowest of them. libebur128's integrated loudness and
// loudness range filter every sample one after another and take longer than the
// decoding, so they are measured in segments of 10 s, taken in turn by kLanes threads,
// each segment in states of its own; the figures are the library's over all the
// segments' blocks (its ..._multiple calls). Each thread also follows the true peak
// (TruePeak) through its segments; the highest of theirs is the file's. A segment's states begin
// before it, early enough that the filter has forgotten where they began (the library's filter
// state falls by a factor of 1e-100 within a second) and on the grid of the library's blocks, and
// they keep only the blocks that end within the segment: the same blocks, with the same values, as
// one state over the whole file would have (the pooled sums may round differently, by 1e-14
// LU).
//
// The threads are started for a file's first PCM and joined when its figures are asked
// for (EndLoudness), when a new file begins, and at the program's exit; the run-time
// error report ends the process at once, without joining. They run nothing but the
// measurement: no program code that could reach the fault guard (whose handler jumps
// back into the main thread). Every signal is blocked on them, so that the operator's
// stop reaches the main thread; a fault of their own ends the process as the system
// ends it.

// Integrated loudness (which brings the momentary blocks along) and loudness range (the
// short-term blocks). The blocks are kept exactly, not in the library's histogram of
// 0.1 LU steps.
constexpr int kIntegratedMode = EBUR128_MODE_I;
constexpr int kRangeMode = EBUR128_MODE_LRA;

constexpr std::size_t kLanes = 6;
constexpr std::uint64_t kSegmentBlocks = 100;  // 10 s
// Where a segment's states begin: its first momentary block (400 ms) reaches 300 ms
// before it, its first short-term block (3 s, every second) 2 s; one second more for the
// filter.
constexpr std::uint64_t kIntegratedLeadBlocks = 13;
constexpr std::uint64_t kRangeLeadBlocks = 30;
// The ring holds a segment for every thread and its lead, so that the decoding can go
// on while each measures one; and the last two segments once the threads are done.
constexpr std::uint64_t kRingBlocks = 640;
// A lane's next segment, its lead included, begins after its last one.
static_assert((kLanes - 1) * kSegmentBlocks >= kRangeLeadBlocks);
// A finished segment keeps only its blocks: its filter and its window of samples (3 s
// of every channel) become those of one channel at 16 Hz, which leaves the blocks alone
// and frees the rest. The measurement then needs about 35 MB whatever the file's length
// (at 48 kHz stereo): the ring and the states the threads are filling.
constexpr unsigned kFinishedRate = 16;

constexpr int kReaders = static_cast<int>(kLanes);  // the readers of the pipe

struct StateDeleter {
  void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using State = std::unique_ptr<ebur128_state, StateDeleter>;

// Blocks of samples from the decoding to the threads; each block is kept until every
// reader that needs it has measured it.
class Pipe {
 public:
  void Open(std::size_t block_samples, const std::array<std::uint64_t, kReaders>& first) {
    for (Block& block : blocks_) block.samples.resize(block_samples);
    written_ = 0;
    read_ = first;
    closed_ = false;
  }
  // The block to fill next, once the readers have left it.
  std::vector<short>& Free() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return written_ < Slowest() + kRingBlocks; });
    return blocks_[written_ % kRingBlocks].samples;
  }
  void Write(std::size_t frames) {
    std::lock_guard lock(mutex_);
    blocks_[written_ % kRingBlocks].frames = frames;
    ++written_;
    // Only the reader waiting for this block wakes.
    for (int reader = 0; reader < kReaders; ++reader)
      if (read_[reader] == written_ - 1) filled_[reader].notify_one();
  }
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (std::condition_variable& filled : filled_) filled.notify_one();
  }
  // The reader needs no block before `block`.
  void Seek(int reader, std::uint64_t block) {
    {
      std::lock_guard lock(mutex_);
      read_[reader] = std::max(read_[reader], block);
    }
    freed_.notify_one();
  }
  // The reader's next block; false once the pipe is closed before it.
  bool Next(int reader, const short*& samples, std::size_t& frames) {
    std::unique_lock lock(mutex_);
    filled_[reader].wait(lock, [&] { return read_[reader] < written_ || closed_; });
    if (read_[reader] >= written_) return false;
    Stored(read_[reader], samples, frames);
    return true;
  }
  void Done(int reader) {
    {
      std::lock_guard lock(mutex_);
      ++read_[reader];
    }
    freed_.notify_one();
  }
  // Once every reader has ended: a block still in the ring.
  bool Kept(std::uint64_t block, const short*& samples, std::size_t& frames) const {
    if (block >= written_ || block + kRingBlocks < written_) return false;
    Stored(block, samples, frames);
    return true;
  }

 private:
  struct Block {
    std::vector<short> samples;
    std::size_t frames = 0;
  };
  std::uint64_t Slowest() const { return *std::min_element(read_.begin(), read_.end()); }
  void Stored(std::uint64_t block, const short*& samples, std::size_t& frames) const {
    const Block& stored = blocks_[block % kRingBlocks];
    samples = stored.samples.data();
    frames = stored.frames;
  }

  std::array<Block, kRingBlocks> blocks_;
  std::mutex mutex_;
  std::array<std::condition_variable, kReaders> filled_;
  std::condition_variable freed_;
  std::uint64_t written_ = 0;
  std::array<std::uint64_t, kReaders> read_{};
  bool closed_ = false;
};

// One segment's states and the frames of its own (after its lead) they measured.
struct Segment {
  std::uint64_t index = 0;
  State integrated;
  State range;
  std::uint64_t frames = 0;
  bool settled = false;  // only its own blocks left
};

struct Meter {
  bool wanted = false;
  std::uint16_t rate = 0;
  std::uint16_t channels = 0;
  std::uint64_t segment_blocks = kSegmentBlocks;
  std::array<TruePeak, kLanes> true_peaks;
  bool running = false;
  bool refused = false;                 // the library would not measure this format
  std::uint64_t frames = 0;             // sample frames measured
  std::array<std::uint8_t, 4> carry{};  // the bytes of a sample frame cut between two calls
  std::uint32_t carry_bytes = 0;
  std::size_t block_capacity = 0;       // the frames of a block: 100 ms
  std::vector<short>* block = nullptr;  // the block being filled, from the pipe
  std::size_t block_frames = 0;
  Pipe pipe;
  std::array<std::vector<Segment>, kLanes> segments;  // each lane's, in order
  std::array<std::thread, kReaders> threads;

  // Every block written is measured before the threads end.
  void Join() {
    if (!running) return;
    if (block_frames > 0) pipe.Write(block_frames);
    block = nullptr;
    block_frames = 0;
    pipe.Close();
    for (std::thread& thread : threads) thread.join();
    running = false;
  }
  ~Meter() { Join(); }
};
Meter TheMeter;

std::uint64_t SegmentStart(std::uint64_t index) {
  return index == 0 ? 0 : index * TheMeter.segment_blocks - kRangeLeadBlocks;
}

// Measures segment `index` (and `count` - 1 after it) from the blocks that `take(block,
// samples, frames)` gives, `release()` after each: its loudness range too when `range`,
// its true peak into `peak` when there is one. Its states stay empty when there is no
// block at all.
template <typename Take, typename Release>
Segment MeasureSegment(std::uint64_t index, std::uint64_t count, bool range, TruePeak* peak,
                       Take take, Release release) {
  Segment segment;
  segment.index = index;
  const std::uint64_t first = index * TheMeter.segment_blocks;
  for (std::uint64_t block = SegmentStart(index); block < first + count * TheMeter.segment_blocks;
       ++block) {
    const short* samples = nullptr;
    std::size_t frames = 0;
    if (!take(block, samples, frames)) break;
    if (!segment.integrated) {
      segment.integrated.reset(ebur128_init(TheMeter.channels, TheMeter.rate, kIntegratedMode));
      if (range) segment.range.reset(ebur128_init(TheMeter.channels, TheMeter.rate, kRangeMode));
    }
    if (segment.integrated && block + kIntegratedLeadBlocks >= first)
      ebur128_add_frames_short(segment.integrated.get(), samples, frames);
    if (segment.range) ebur128_add_frames_short(segment.range.get(), samples, frames);
    if (block >= first) {
      segment.frames += frames;
      if (peak) peak->Add(samples, frames);
    } else if (peak) {
      peak->Lead(samples, frames);
    }
    release();
  }
  return segment;
}

// The blocks of the segment's lead leave its states (the integrated loudness keeps its
// momentary blocks of the last `ms`, the range its short-term blocks, which the library
// counts by three times that). At least a second of the segment's own is needed: the
// library keeps no fewer blocks.
void KeepOwnBlocks(Segment& segment) {
  if (segment.settled) return;
  segment.settled = true;
  if (segment.index == 0) return;
  const unsigned long ms = static_cast<unsigned long>(segment.frames * 1000 / TheMeter.rate);
  if (segment.integrated) ebur128_set_max_history(segment.integrated.get(), ms);
  if (segment.range) ebur128_set_max_history(segment.range.get(), 3 * ms);
}

void Release(Segment& segment) {
  for (ebur128_state* state : {segment.integrated.get(), segment.range.get()})
    if (state) ebur128_change_parameters(state, 1, kFinishedRate);
}

void MeasureLane(std::size_t lane) {
  host::KeepSignalsOffThisThread();
  const int reader = static_cast<int>(lane);
  for (std::uint64_t index = lane;; index += kLanes) {
    TheMeter.pipe.Seek(reader, SegmentStart(index));
    Segment segment = MeasureSegment(
        index, 1, true, &TheMeter.true_peaks[lane],
        [reader](std::uint64_t, const short*& samples, std::size_t& frames) {
          return TheMeter.pipe.Next(reader, samples, frames);
        },
        [reader] { TheMeter.pipe.Done(reader); });
    if (!segment.integrated) return;
    const bool whole = segment.frames == TheMeter.segment_blocks * TheMeter.block_capacity;
    if (whole) {
      KeepOwnBlocks(segment);
      Release(segment);
    }
    TheMeter.segments[lane].push_back(std::move(segment));
    if (!whole) return;
  }
}

std::uint32_t FrameBytes() {
  return 2u * TheMeter.channels;
}

bool Start() {
  if (TheMeter.running || TheMeter.refused) return TheMeter.running;
  if (TheMeter.rate > 0 && TheMeter.channels > 0) {
    const State trial(ebur128_init(TheMeter.channels, TheMeter.rate, kIntegratedMode));
    TheMeter.refused = !trial;
    for (TruePeak& peak : TheMeter.true_peaks)
      if (!peak.Start(TheMeter.rate, TheMeter.channels)) TheMeter.refused = true;
  } else {
    TheMeter.refused = true;
  }
  if (TheMeter.refused) return false;
  // The segments lie on the library's grid of 100 ms blocks only where a block is a
  // whole number of frames; at any other rate one segment takes the whole file.
  TheMeter.segment_blocks = TheMeter.rate % 10 == 0 ? kSegmentBlocks : std::uint64_t{1} << 40;
  TheMeter.block_capacity = (TheMeter.rate + 5u) / 10u;
  std::array<std::uint64_t, kReaders> first{};
  for (std::size_t lane = 0; lane < kLanes; ++lane) first[lane] = SegmentStart(lane);
  TheMeter.pipe.Open(TheMeter.block_capacity * TheMeter.channels, first);
  for (auto& lane : TheMeter.segments) lane.clear();
  for (std::size_t lane = 0; lane < kLanes; ++lane)
    TheMeter.threads[lane] = std::thread(MeasureLane, lane);
  TheMeter.running = true;
  return true;
}

// Whole sample frames into the blocks of the pipe.
void Add(const std::uint8_t* pcm, std::uint32_t bytes) {
  const std::size_t channels = TheMeter.channels;
  const std::size_t capacity = TheMeter.block_capacity;
  std::size_t frames = bytes / FrameBytes();
  TheMeter.frames += frames;
  while (frames > 0) {
    if (!TheMeter.block) TheMeter.block = &TheMeter.pipe.Free();
    const std::size_t take = std::min(frames, capacity - TheMeter.block_frames);
    short* out = TheMeter.block->data() + TheMeter.block_frames * channels;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, pcm, take * FrameBytes());
    } else {
      for (std::size_t i = 0; i < take * channels; ++i)
        out[i] = static_cast<short>(base::GetLe16(pcm + 2 * i));
    }
    pcm += take * FrameBytes();
    frames -= take;
    TheMeter.block_frames += take;
    if (TheMeter.block_frames == capacity) {
      TheMeter.pipe.Write(capacity);
      TheMeter.block = nullptr;
      TheMeter.block_frames = 0;
    }
  }
}

// Every lane's segments in the order of the file. Of a last segment of less than a
// second of its own, the library would keep more blocks than its own (it keeps no fewer
// than 400 ms of momentary blocks and one short-term block): it has no short-term block
// of its own; under 400 ms of its own, its integrated loudness is measured once more
// together with the segment before, from the ring, here.
std::vector<Segment> AllSegments() {
  std::vector<Segment> all;
  for (auto& lane : TheMeter.segments)
    for (Segment& segment : lane) all.push_back(std::move(segment));
  std::sort(all.begin(), all.end(),
            [](const Segment& a, const Segment& b) { return a.index < b.index; });
  // A segment begun after the end has nothing but its lead.
  while (!all.empty() && all.back().index > 0 && all.back().frames == 0) all.pop_back();
  if (all.empty() || all.back().index == 0) return all;
  Segment& last = all.back();
  if (last.frames < TheMeter.rate) last.range.reset();
  if (last.frames < 4 * TheMeter.block_capacity) {
    if (last.frames >= TheMeter.block_capacity) {
      Segment both = MeasureSegment(
          last.index - 1, 2, false, nullptr,
          [](std::uint64_t block, const short*& samples, std::size_t& frames) {
            return TheMeter.pipe.Kept(block, samples, frames);
          },
          [] {});
      KeepOwnBlocks(both);
      all[all.size() - 2].integrated = std::move(both.integrated);
    }
    last.integrated.reset();
  }
  KeepOwnBlocks(last);
  return all;
}

double Decibels(double factor) {
  return factor > 0 ? 20.0 * std::log10(factor) : -std::numeric_limits<double>::infinity();
}

void Reset() {
  TheMeter.Join();
  TheMeter.wanted = false;
  TheMeter.rate = 0;
  TheMeter.channels = 0;
  for (auto& lane : TheMeter.segments) lane.clear();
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
  if (TheMeter.frames > 0) {
    std::vector<Segment> segments = AllSegments();
    std::vector<ebur128_state*> integrated;
    std::vector<ebur128_state*> range;
    for (const Segment& segment : segments) {
      if (segment.integrated) integrated.push_back(segment.integrated.get());
      if (segment.range) range.push_back(segment.range.get());
    }
    figures.measured = !integrated.empty() && !range.empty() &&
                       ebur128_loudness_global_multiple(integrated.data(), integrated.size(),
                                                        &figures.integrated) == EBUR128_SUCCESS &&
                       ebur128_loudness_range_multiple(range.data(), range.size(),
                                                       &figures.range) == EBUR128_SUCCESS;
    double peak = 0;
    for (const TruePeak& lane : TheMeter.true_peaks) peak = std::max(peak, lane.Peak());
    figures.true_peak = Decibels(peak);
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
