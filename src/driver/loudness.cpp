#include "driver/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "base/little_endian.h"

namespace driver {

namespace {

struct StateDeleter {
  void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

// Integrated loudness, loudness range and true peak (which brings the sample peak and
// the momentary blocks along). The blocks are kept exactly, not in the library's
// histogram of 0.1 LU steps.
constexpr int kMode = EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK;

// Samples converted at once; a decoded frame is at most 4608 bytes.
constexpr std::size_t kBatchSamples = 2304;

struct Meter {
  bool wanted = false;
  std::uint16_t rate = 0;
  std::uint16_t channels = 0;
  std::unique_ptr<ebur128_state, StateDeleter> state;
  bool refused = false;                 // the library would not measure this format
  std::uint64_t frames = 0;             // sample frames measured
  std::array<std::uint8_t, 4> carry{};  // the bytes of a sample frame cut between two calls
  std::uint32_t carry_bytes = 0;
};
Meter TheMeter;

std::uint32_t FrameBytes() {
  return 2u * TheMeter.channels;
}

bool Start() {
  if (TheMeter.state || TheMeter.refused) return TheMeter.state != nullptr;
  if (TheMeter.rate > 0 && TheMeter.channels > 0)
    TheMeter.state.reset(ebur128_init(TheMeter.channels, TheMeter.rate, kMode));
  TheMeter.refused = !TheMeter.state;
  return !TheMeter.refused;
}

// Whole sample frames, at most a batch of them.
void Add(const std::uint8_t* pcm, std::uint32_t bytes) {
  std::array<short, kBatchSamples> samples;
  const std::uint32_t count = bytes / 2;
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = static_cast<short>(base::GetLe16(pcm + 2 * i));
  const std::size_t frames = count / TheMeter.channels;
  ebur128_add_frames_short(TheMeter.state.get(), samples.data(), frames);
  TheMeter.frames += frames;
}

double Decibels(double factor) {
  return factor > 0 ? 20.0 * std::log10(factor) : -std::numeric_limits<double>::infinity();
}

}  // namespace

void BeginLoudness(bool wanted, std::uint16_t rate, std::uint16_t channels) {
  TheMeter = {};
  TheMeter.wanted = wanted;
  SetLoudnessFormat(rate, channels);
}

bool LoudnessAwaitsPcm() {
  return TheMeter.wanted && !TheMeter.state && !TheMeter.refused;
}

void SetLoudnessFormat(std::uint16_t rate, std::uint16_t channels) {
  if (TheMeter.state || TheMeter.refused) return;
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
  const std::uint32_t batch = kBatchSamples * 2 / frame * frame;
  while (bytes >= frame) {
    const std::uint32_t whole = std::min(bytes - bytes % frame, batch);
    Add(pcm, whole);
    pcm += whole;
    bytes -= whole;
  }
  std::copy(pcm, pcm + bytes, TheMeter.carry.begin());
  TheMeter.carry_bytes = bytes;
}

LoudnessFigures EndLoudness() {
  LoudnessFigures figures;
  if (TheMeter.state && TheMeter.frames > 0) {
    ebur128_state* state = TheMeter.state.get();
    figures.measured = ebur128_loudness_global(state, &figures.integrated) == EBUR128_SUCCESS &&
                       ebur128_loudness_range(state, &figures.range) == EBUR128_SUCCESS;
    double peak = 0;
    for (unsigned channel = 0; channel < TheMeter.channels; ++channel) {
      double channel_peak = 0;
      if (ebur128_true_peak(state, channel, &channel_peak) != EBUR128_SUCCESS)
        figures.measured = false;
      peak = std::max(peak, channel_peak);
    }
    figures.true_peak = Decibels(peak);
  }
  if (!figures.measured) figures = {};
  TheMeter = {};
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
