// The true peak that oversamples only where the peak could rise gives libebur128's own
// figure of the whole signal, bit for bit: on peaks between the samples, on a signal
// whose peak rises all the time and on ones whose later pieces are left out, clicks
// beside the edges of those pieces included, whatever pieces the PCM comes in.
#include "driver/true_peak.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Interleaved samples of `frames` frames; `sample(frame, channel)` in -1..1.
std::vector<short> Signal(std::size_t frames, unsigned channels,
                          const std::function<double(std::size_t, unsigned)>& sample) {
  std::vector<short> samples(frames * channels);
  for (std::size_t i = 0; i < frames; ++i)
    for (unsigned c = 0; c < channels; ++c)
      samples[i * channels + c] =
          static_cast<short>(std::clamp(std::lround(32767.0 * sample(i, c)), -32768L, 32767L));
  return samples;
}

double LibraryTruePeak(const std::vector<short>& samples, unsigned rate, unsigned channels) {
  ebur128_state* state = ebur128_init(channels, rate, EBUR128_MODE_TRUE_PEAK);
  ebur128_add_frames_short(state, samples.data(), samples.size() / channels);
  double highest = 0;
  for (unsigned c = 0; c < channels; ++c) {
    double peak = 0;
    ebur128_true_peak(state, c, &peak);
    highest = std::max(highest, peak);
  }
  ebur128_destroy(&state);
  return highest;
}

struct Measured {
  double peak;
  std::size_t interpolated, pieces;
};

Measured QuickTruePeak(const std::vector<short>& samples, unsigned rate, unsigned channels,
                       std::size_t piece_frames) {
  driver::TruePeak meter;
  EXPECT_TRUE(meter.Start(rate, channels));
  const std::size_t frames = samples.size() / channels;
  for (std::size_t at = 0; at < frames; at += piece_frames)
    meter.Add(samples.data() + at * channels, std::min(piece_frames, frames - at));
  return {meter.Peak(), meter.InterpolatedPieces(), meter.Pieces()};
}

constexpr double kPi = std::numbers::pi;

TEST(TruePeak, EqualsTheLibrarysFullMeasurement) {
  std::mt19937 random(24);
  std::vector<double> noise(48000 * 3);
  std::normal_distribution<double> normal(0.0, 0.12);
  for (double& value : noise) value = std::clamp(normal(random), -0.9, 0.9);
  const std::size_t piece = driver::TruePeak::kPieceFrames;
  const struct {
    const char* name;
    unsigned rate, channels;
    std::size_t frames;
    std::function<double(std::size_t, unsigned)> sample;
    bool leaves_pieces_out;  // most of the signal lies provably below its peak
  } rows[] = {
      // A quarter of the rate at 45 degrees: every sample 3 dB under the peak between.
      {"12 kHz at 45 degrees", 48000, 2, 48000,
       [](std::size_t i, unsigned) { return 0.5 * std::sin(kPi / 2 * i + kPi / 4); }, false},
      // +a +a -a -a: the peak between two equal samples is higher than either.
      {"+ + - - at full scale, mono 32 kHz", 32000, 1, 32000,
       [](std::size_t i, unsigned) { return (i / 2) % 2 ? -1.0 : 1.0; }, false},
      // A crescendo: every piece raises the peak.
      {"crescendo", 48000, 2, 48000 * 2,
       [](std::size_t i, unsigned c) {
         return i / 96000.0 * std::sin(2 * kPi * (997.0 + 3000 * c) * i / 48000 + 0.3);
       },
       false},
      // A decrescendo: the peak is in the first pieces, all later ones stay under it.
      {"decrescendo", 48000, 2, 48000 * 2,
       [](std::size_t i, unsigned c) {
         return (1 - i / 96000.0) * std::sin(2 * kPi * (11000.0 + 500 * c) * i / 48000 + 1);
       },
       true},
      // Noise, and a sweep under its peak in the other channel.
      {"noise beside a sweep", 48000, 2, noise.size(),
       [&](std::size_t i, unsigned c) {
         const double t = i / 48000.0;
         return c == 0 ? noise[i] : 0.3 * std::sin(2 * kPi * (100 + 2600 * t) * t);
       },
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<short> samples = Signal(row.frames, row.channels, row.sample);
    const double full = LibraryTruePeak(samples, row.rate, row.channels);
    for (std::size_t piece_frames : {piece, std::size_t{4800}, std::size_t{7}}) {
      SCOPED_TRACE(piece_frames);
      const Measured run = QuickTruePeak(samples, row.rate, row.channels, piece_frames);
      EXPECT_EQ(run.peak, full);
      if (row.leaves_pieces_out && piece_frames >= piece) {
        EXPECT_LT(run.interpolated * 4, run.pieces) << "oversampled nearly everything";
      }
    }
  }
}

// Quiet noise with one click, two equal samples whose peak lies between them: in the
// pieces after the first ones, it is found whether it lies just before a piece's edge
// (the next piece's outputs still depend on it), across it or just after it.
TEST(TruePeak, AClickBesideTheEdgeOfAPieceLeftOutCounts) {
  const std::size_t piece = driver::TruePeak::kPieceFrames;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> uniform(-0.05, 0.05);
  std::vector<double> noise(piece * 12);
  for (double& value : noise) value = uniform(random);
  for (int offset : {-12, -11, -6, -1, 0, 1, 6, 11, 12}) {
    const auto click = static_cast<std::size_t>(static_cast<int>(piece) * 8 + offset);
    for (double height : {0.9, -0.7}) {
      SCOPED_TRACE(testing::Message() << "click at " << click << ", " << height);
      const std::vector<short> samples = Signal(noise.size(), 2, [&](std::size_t i, unsigned c) {
        return (i == click || i + 1 == click) && c == 1 ? height : noise[i];
      });
      const Measured run = QuickTruePeak(samples, 48000, 2, piece);
      EXPECT_EQ(run.peak, LibraryTruePeak(samples, 48000, 2));
      EXPECT_GT(run.peak, std::fabs(height) * 1.1);
      EXPECT_LT(run.interpolated * 2, run.pieces);
    }
  }
}

TEST(TruePeak, SilenceHasNoPeak) {
  const std::vector<short> silence(48000 * 2, 0);
  EXPECT_EQ(QuickTruePeak(silence, 48000, 2, 1152).peak, 0.0);
}

}  // namespace
