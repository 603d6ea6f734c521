#include "driver/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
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
#include "host/threads.h"

namespace driver {

namespace {

// The meter's threads. The measurement runs beside the decoding, on threads of its own
// (lanes) that the decoding hands blocks of 100 ms of PCM through a ring (Pipe); when the
// ring is full, the decoding waits for the slowest of them. libebur128's integrated
// loudness and loudness range filter every sample one after another and take longer than
// the decoding, so the file is measured in segments of 10 s, each in states of its own,
// and each segment in three jobs: its integrated loudness, its loudness range and its true
// peak (TruePeak). The lanes take the jobs in turn, each the next one as soon as it is done
// with its last, so that no lane waits while another has two jobs to do, and the last
// PCM is measured soon after it is decoded: the job of a segment is a third of its work.
// The figures are the library's over all the segments' blocks (its ..._multiple calls),
// and the highest of the lanes' true peaks. With one lane (host::MeterThreads) the whole
// file is one segment in one state of both figures: half the processor time, as each
// sample is filtered once, but no quicker than one state can be.
//
// A segment's states begin before it, early enough that the filter has forgotten where
// they began (the library's filter state falls by a factor of 1e-100 within a second) and
// on the grid of the library's blocks, and they keep only the blocks that end within the
// segment: the same blocks, with the same values, as one state over the whole file would
// have (the pooled sums may round differently, by 1e-14 LU).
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

// The jobs of a segment, in the order of the first block each needs.
enum class Job { kRange, kIntegrated, kPeak };
constexpr std::uint64_t kJobsPerSegment = 3;

constexpr std::size_t kLanes = host::kMostMeterThreads;
constexpr std::uint64_t kSegmentBlocks = 100;  // 10 s
// Where a segment's jobs begin: its first momentary block (400 ms) reaches 300 ms
// before it, its first short-term block (3 s, every second) 2 s; one second more for the
// filter. The true peak's interpolation needs the last few samples before the segment.
constexpr std::uint64_t kIntegratedLeadBlocks = 13;
constexpr std::uint64_t kRangeLeadBlocks = 30;
constexpr std::uint64_t kPeakLeadBlocks = 1;
// The ring holds the segments that the lanes are measuring and their leads, so that the
// decoding can go on meanwhile; and the last two segments once the threads are done.
constexpr std::uint64_t kRingBlocks = 640;
static_assert(kRingBlocks >= (kLanes / kJobsPerSegment + 2) * kSegmentBlocks + kRangeLeadBlocks);
// A finished segment keeps only its blocks: its filter and its window of samples (3 s
// of every channel) become those of one channel at 16 Hz, which leaves the blocks alone
// and frees the rest. The measurement then needs about 40 MB whatever the file's length
// (at 48 kHz stereo): the ring and the states the threads are filling.
constexpr unsigned kFinishedRate = 16;

constexpr int kReaders = static_cast<int>(kLanes);  // the readers of the pipe

struct StateDeleter {
  void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using State = std::unique_ptr<ebur128_state, StateDeleter>;

// The first block that job `job` of segment `segment` needs.
std::uint64_t JobStart(std::uint64_t segment_blocks, std::uint64_t segment, Job job) {
  if (segment == 0) return 0;
  const std::uint64_t lead = job == Job::kRange        ? kRangeLeadBlocks
                             : job == Job::kIntegrated ? kIntegratedLeadBlocks
                                                       : kPeakLeadBlocks;
  return segment * segment_blocks - lead;
}

// Blocks of samples from the decoding to the threads; each block is kept until every
// reader that needs it has measured it: the blocks of the job a reader has in hand, and
// those of the jobs that no reader has taken yet. The decoding hands over a block every
// few tens of microseconds, so handing one over takes no lock and wakes nobody: the count
// of blocks written and each reader's first block still needed are atomic, and a side
// that finds nothing to do looks again a little later (kPause). Waking a sleeping thread
// interrupts another processor, which costs the decoding more than the measurement's
// threads lose by looking. A reader that has found nothing for a while (the decoding
// waits for the operator's answer) sleeps until the decoding hands over a block.
class Pipe {
 public:
  void Open(std::size_t block_samples, std::uint64_t segment_blocks) {
    if (block_samples != block_samples_) {
      // Left as it comes: every sample is written before it is read.
      for (Block& block : blocks_) block.samples.reset(new short[block_samples]);
      block_samples_ = block_samples;
    }
    segment_blocks_ = segment_blocks;
    written_ = 0;
    next_job_ = 0;
    for (std::atomic<std::uint64_t>& read : read_) read = kNoBlock;
    seen_.fill(0);
    closed_ = false;
  }
  // The block to fill next, once the readers have left it.
  short* Free() {
    const std::uint64_t written = written_.load(std::memory_order_relaxed);
    while (written >= Slowest() + kRingBlocks) std::this_thread::sleep_for(kPause);
    return blocks_[written % kRingBlocks].samples.get();
  }
  void Write(std::size_t frames) {
    const std::uint64_t written = written_.load(std::memory_order_relaxed);
    blocks_[written % kRingBlocks].frames = frames;
    written_.store(written + 1);
    if (sleepers_.load() > 0) Wake();
  }
  void Close() {
    closed_ = true;
    Wake();
  }
  // The next job for the reader (all the jobs of the next segment when `all`), who then
  // needs the blocks from its first on.
  void Take(int reader, bool all, std::uint64_t& segment, Job& job) {
    std::lock_guard lock(take_);
    const std::uint64_t next = next_job_.load();
    segment = next / kJobsPerSegment;
    job = static_cast<Job>(next % kJobsPerSegment);
    // The job's blocks are kept as the first untaken job's until here.
    read_[reader] = JobStart(segment_blocks_, segment, job);
    next_job_ = all ? (segment + 1) * kJobsPerSegment : next + 1;
  }
  // The reader is done with the jobs.
  void Leave(int reader) { read_[reader].store(kNoBlock, std::memory_order_release); }
  // Block `block` for the reader; false once the pipe is closed before it.
  bool Next(int reader, std::uint64_t block, const short*& samples, std::size_t& frames) {
    for (int looks = 1; block >= seen_[reader]; ++looks) {
      // Closed before it is read: written_ then counts every block.
      const bool closed = closed_.load();
      seen_[reader] = written_.load();
      if (block < seen_[reader]) break;
      if (closed) return false;
      if (looks < kLooks) {
        std::this_thread::sleep_for(kPause);
        continue;
      }
      // Said before looking once more, so that a block written meanwhile wakes it.
      std::unique_lock lock(sleep_);
      ++sleepers_;
      woken_.wait(lock, [&] { return written_.load() > block || closed_.load(); });
      --sleepers_;
    }
    Stored(block, samples, frames);
    return true;
  }
  // The reader is done with every block before `block`; given back when it has measured
  // every block it has seen.
  void Done(int reader, std::uint64_t block) {
    if (block < seen_[reader]) return;
    read_[reader].store(std::max(read_[reader].load(std::memory_order_relaxed), block),
                        std::memory_order_release);
  }
  // Once every reader has ended: a block still in the ring.
  bool Kept(std::uint64_t block, const short*& samples, std::size_t& frames) const {
    const std::uint64_t written = written_.load();
    if (block >= written || block + kRingBlocks < written) return false;
    Stored(block, samples, frames);
    return true;
  }

 private:
  static constexpr std::uint64_t kNoBlock = std::numeric_limits<std::uint64_t>::max();
  // A block takes the decoding some 50 microseconds; a reader sleeps after 5 ms.
  static constexpr std::chrono::microseconds kPause{100};
  static constexpr int kLooks = 50;
  struct Block {
    std::unique_ptr<short[]> samples;
    std::size_t frames = 0;
  };
  void Wake() {
    std::lock_guard lock(sleep_);
    woken_.notify_all();
  }
  void Stored(std::uint64_t block, const short*& samples, std::size_t& frames) const {
    const Block& stored = blocks_[block % kRingBlocks];
    samples = stored.samples.get();
    frames = stored.frames;
  }
  // The first block still needed: the jobs are taken in the order of their first blocks,
  // and a reader's first block is set before the untaken jobs move on past it (both
  // sequentially consistent, and read here in the other order).
  std::uint64_t Slowest() const {
    const std::uint64_t next = next_job_.load();
    std::uint64_t slowest =
        JobStart(segment_blocks_, next / kJobsPerSegment, static_cast<Job>(next % kJobsPerSegment));
    for (const std::atomic<std::uint64_t>& read : read_) slowest = std::min(slowest, read.load());
    return slowest;
  }

  std::array<Block, kRingBlocks> blocks_;
  std::size_t block_samples_ = 0;
  std::mutex take_;
  std::uint64_t segment_blocks_ = kSegmentBlocks;
  std::atomic<std::uint64_t> written_ = 0;
  std::atomic<std::uint64_t> next_job_ = 0;                  // the first job no reader has taken
  std::array<std::atomic<std::uint64_t>, kReaders> read_{};  // each reader's first block
  std::atomic<bool> closed_ = false;
  std::mutex sleep_;
  std::condition_variable woken_;
  std::atomic<int> sleepers_ = 0;
  // Each reader's own: the written count it last saw, under which no block is missing.
  std::array<std::uint64_t, kReaders> seen_{};
};

// One segment's states and the frames of its own (after its lead) they measured.
struct Segment {
  std::uint64_t index = 0;
  State integrated;
  State range;
  bool together = false;  // one state, `integrated`, measures both
  std::uint64_t frames = 0;
  bool settled = false;  // only its own blocks left
};

struct Meter {
  bool wanted = false;
  std::uint16_t rate = 0;
  std::uint16_t channels = 0;
  std::uint64_t segment_blocks = kSegmentBlocks;
  // One lane measures the whole file in one state of both figures: half the processor
  // time of segments, whose loudness and range each filter every sample.
  std::size_t lanes = kLanes;
  std::array<TruePeak, kLanes> true_peaks;
  bool running = false;
  bool refused = false;                 // the library would not measure this format
  std::uint64_t frames = 0;             // sample frames measured
  std::array<std::uint8_t, 4> carry{};  // the bytes of a sample frame cut between two calls
  std::uint32_t carry_bytes = 0;
  std::size_t block_capacity = 0;  // the frames of a block: 100 ms
  short* block = nullptr;          // the block being filled, from the pipe
  std::size_t block_frames = 0;
  Pipe pipe;
  // Each lane's measurements, a segment's integrated loudness and its range apart.
  std::array<std::vector<Segment>, kLanes> segments;
  std::array<std::thread, kReaders> threads;

  // Every block written is measured before the threads end.
  void Join() {
    if (!running) return;
    if (block_frames > 0) pipe.Write(block_frames);
    block = nullptr;
    block_frames = 0;
    pipe.Close();
    for (std::thread& thread : threads)
      if (thread.joinable()) thread.join();
    running = false;
  }
  ~Meter() { Join(); }
};
Meter TheMeter;

// Measures segment `index` (and `count` - 1 after it) from the blocks that `take(block,
// samples, frames)` gives, `release(next)` after each: its integrated loudness when `integrated`,
// its loudness range when `range` (in the same state when both, `together`, from the first
// segment's start), its true peak into `peak` when there is one. Its states stay empty
// when there is no block at all.
template <typename Take, typename Release>
Segment MeasureSegment(std::uint64_t index, std::uint64_t count, bool integrated, bool range,
                       TruePeak* peak, Take take, Release release, bool together = false) {
  Segment segment;
  segment.index = index;
  segment.together = together && integrated && range && index == 0;
  if (segment.together) range = false;
  const Job earliest = range ? Job::kRange : integrated ? Job::kIntegrated : Job::kPeak;
  const std::uint64_t first = index * TheMeter.segment_blocks;
  const std::uint64_t until = first + count * TheMeter.segment_blocks;
  for (std::uint64_t block = JobStart(TheMeter.segment_blocks, index, earliest); block < until;
       ++block) {
    const short* samples = nullptr;
    std::size_t frames = 0;
    if (!take(block, samples, frames)) break;
    if (integrated && !segment.integrated)
      segment.integrated.reset(
          ebur128_init(TheMeter.channels, TheMeter.rate,
                       segment.together ? kIntegratedMode | kRangeMode : kIntegratedMode));
    if (range && !segment.range)
      segment.range.reset(ebur128_init(TheMeter.channels, TheMeter.rate, kRangeMode));
    if (segment.integrated && block + kIntegratedLeadBlocks >= first)
      ebur128_add_frames_short(segment.integrated.get(), samples, frames);
    if (segment.range) ebur128_add_frames_short(segment.range.get(), samples, frames);
    if (block >= first) {
      segment.frames += frames;
      if (peak) peak->Add(samples, frames);
    } else if (peak) {
      peak->Lead(samples, frames);
    }
    release(block + 1);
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

// A lane takes job after job until one finds no PCM of its own: the file has ended.
void MeasureLane(std::size_t lane) {
  host::KeepSignalsOffThisThread();
  const int reader = static_cast<int>(lane);
  const bool alone = TheMeter.lanes == 1;
  for (;;) {
    std::uint64_t index = 0;
    Job job = Job::kPeak;
    TheMeter.pipe.Take(reader, alone, index, job);
    Segment segment = MeasureSegment(
        index, 1, alone || job == Job::kIntegrated, alone || job == Job::kRange,
        alone || job == Job::kPeak ? &TheMeter.true_peaks[lane] : nullptr,
        [reader](std::uint64_t block, const short*& samples, std::size_t& frames) {
          return TheMeter.pipe.Next(reader, block, samples, frames);
        },
        [reader](std::uint64_t next) { TheMeter.pipe.Done(reader, next); }, alone);
    if (segment.frames == 0) break;
    if (!alone && job == Job::kPeak) continue;
    if (segment.frames == TheMeter.segment_blocks * TheMeter.block_capacity) {
      KeepOwnBlocks(segment);
      Release(segment);
    }
    TheMeter.segments[lane].push_back(std::move(segment));
  }
  TheMeter.pipe.Leave(reader);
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
  // whole number of frames; at any other rate, and for one lane, one segment takes the
  // whole file.
  TheMeter.lanes = host::MeterThreads();
  TheMeter.segment_blocks =
      TheMeter.rate % 10 == 0 && TheMeter.lanes > 1 ? kSegmentBlocks : std::uint64_t{1} << 40;
  TheMeter.block_capacity = (TheMeter.rate + 5u) / 10u;
  TheMeter.pipe.Open(TheMeter.block_capacity * TheMeter.channels, TheMeter.segment_blocks);
  for (auto& lane : TheMeter.segments) lane.clear();
  for (std::size_t lane = 0; lane < TheMeter.lanes; ++lane)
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
    if (!TheMeter.block) TheMeter.block = TheMeter.pipe.Free();
    const std::size_t take = std::min(frames, capacity - TheMeter.block_frames);
    short* out = TheMeter.block + TheMeter.block_frames * channels;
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
  std::vector<Segment> jobs;
  for (auto& lane : TheMeter.segments)
    for (Segment& segment : lane) jobs.push_back(std::move(segment));
  std::sort(jobs.begin(), jobs.end(),
            [](const Segment& a, const Segment& b) { return a.index < b.index; });
  // A segment's integrated loudness and its range, measured apart, together.
  std::vector<Segment> all;
  for (Segment& job : jobs) {
    if (all.empty() || all.back().index != job.index) {
      all.push_back(std::move(job));
      continue;
    }
    Segment& segment = all.back();
    if (job.integrated) segment.integrated = std::move(job.integrated);
    if (job.range) segment.range = std::move(job.range);
    segment.settled = segment.settled && job.settled;
  }
  // A segment begun after the end has nothing but its lead.
  while (!all.empty() && all.back().index > 0 && all.back().frames == 0) all.pop_back();
  if (all.empty() || all.back().index == 0) return all;
  Segment& last = all.back();
  if (last.frames < TheMeter.rate) last.range.reset();
  if (last.frames < 4 * TheMeter.block_capacity) {
    if (last.frames >= TheMeter.block_capacity) {
      Segment both = MeasureSegment(
          last.index - 1, 2, true, false, nullptr,
          [](std::uint64_t block, const short*& samples, std::size_t& frames) {
            return TheMeter.pipe.Kept(block, samples, frames);
          },
          [](std::uint64_t) {});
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
      if (segment.together) range.push_back(segment.integrated.get());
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
