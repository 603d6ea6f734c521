// The loudness meter on EBU's test signals, made here as 16-bit PCM: the integrated
// loudness of sines at known levels (EBU Tech 3341), the loudness range of two levels in
// turn (EBU Tech 3342) within 0.1 LU, and the true peak, also between the samples (within
// the +0.2/-0.4 dB that Tech 3341 allows for it there).
#include "driver/loudness.h"
#include "host/threads.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint16_t kRate = 48000;

// One stretch of a signal: a sine at a level in dBFS, the same in every channel.
struct Stretch {
  double seconds;
  double level_dbfs;
  double frequency = 1000;
  double phase = 0;  // radians
};

// Interleaved little-endian 16-bit PCM of the stretches one after another.
std::vector<std::uint8_t> Pcm(std::initializer_list<Stretch> stretches, std::uint16_t channels) {
  std::vector<std::uint8_t> bytes;
  for (const Stretch& stretch : stretches) {
    const double amplitude = 32768.0 * std::pow(10.0, stretch.level_dbfs / 20.0);
    const auto frames = static_cast<std::size_t>(stretch.seconds * kRate);
    for (std::size_t i = 0; i < frames; ++i) {
      const double angle =
          2 * std::numbers::pi * stretch.frequency * static_cast<double>(i) / kRate + stretch.phase;
      const auto sample = static_cast<std::int16_t>(std::lround(amplitude * std::sin(angle)));
      for (std::uint16_t c = 0; c < channels; ++c) {
        bytes.push_back(static_cast<std::uint8_t>(sample & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xFF));
      }
    }
  }
  return bytes;
}

// The figures of the PCM measured in pieces of `piece` bytes (a decoded frame at a time,
// or sizes that cut sample frames).
driver::LoudnessFigures Measure(const std::vector<std::uint8_t>& pcm, std::uint16_t channels,
                                std::size_t piece = 4608) {
  driver::BeginLoudness(true, kRate, channels);
  for (std::size_t at = 0; at < pcm.size(); at += piece)
    driver::MeasurePcm(pcm.data() + at,
                       static_cast<std::uint32_t>(std::min(piece, pcm.size() - at)));
  return driver::EndLoudness();
}

TEST(Loudness, EbuTestSignalsWithinATenthOfTheirValues) {
  const struct {
    const char* name;
    std::initializer_list<Stretch> signal;
    std::uint16_t channels;
    double integrated, range, true_peak;
    double peak_above = 0.1, peak_below = 0.1;  // how far the true peak may be off
  } rows[] = {
      // Tech 3341 case 1 and the -20 dBFS one: a stereo sine gives its level in LUFS.
      {"1 kHz at -23 dBFS", {{20, -23}}, 2, -23.0, 0.0, -23.0},
      {"1 kHz at -20 dBFS", {{20, -20}}, 2, -20.0, 0.0, -20.0},
      // One channel carries half the power of two.
      {"mono 1 kHz at -23 dBFS", {{20, -23}}, 1, -26.0, 0.0, -23.0},
      // Tech 3342 cases 1 and 2: 20 s at one level, 20 s at another.
      {"-20 then -30 dBFS", {{20, -20}, {20, -30}}, 2, -22.6, 10.0, -20.0},
      {"-20 then -15 dBFS", {{20, -20}, {20, -15}}, 2, -16.8, 5.0, -15.0},
      // A quarter of the rate at 45 degrees: every sample 3 dB under the sine's peak,
      // which only the oversampled true peak finds.
      {"12 kHz at 45 degrees",
       {{10, -6, 12000, std::numbers::pi / 4}},
       2,
       -99,
       -99,
       -6.0,
       0.2,
       0.4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const driver::LoudnessFigures figures = Measure(Pcm(row.signal, row.channels), row.channels);
    ASSERT_TRUE(figures.measured);
    if (row.integrated > -99) {
      EXPECT_NEAR(figures.integrated, row.integrated, 0.1);
      EXPECT_NEAR(figures.range, row.range, 0.1);
    }
    EXPECT_LE(figures.true_peak, row.true_peak + row.peak_above);
    EXPECT_GE(figures.true_peak, row.true_peak - row.peak_below);
  }
}

// PCM handed over in pieces that cut sample frames (odd byte counts) is measured as the
// same samples in one piece.
TEST(Loudness, SampleFramesCutBetweenPiecesArePutTogether) {
  const std::vector<std::uint8_t> pcm = Pcm({{5, -20}, {5, -30}}, 2);
  const driver::LoudnessFigures whole = Measure(pcm, 2, pcm.size());
  for (std::size_t piece : {1, 3, 4607, 4609}) {
    SCOPED_TRACE(piece);
    const driver::LoudnessFigures pieces = Measure(pcm, 2, piece);
    ASSERT_TRUE(pieces.measured);
    EXPECT_DOUBLE_EQ(pieces.integrated, whole.integrated);
    EXPECT_DOUBLE_EQ(pieces.range, whole.range);
    EXPECT_DOUBLE_EQ(pieces.true_peak, whole.true_peak);
  }
}

// The decoding may stop for a while (the operator's question is up): the meter's threads
// fall asleep and wake for the PCM that follows, and the figures stay the same.
TEST(Loudness, APauseInTheDecodingChangesNothing) {
  const std::vector<std::uint8_t> pcm = Pcm({{12, -20}, {12, -30}}, 2);
  const driver::LoudnessFigures straight = Measure(pcm, 2);
  constexpr std::size_t kPiece = 4608;
  driver::BeginLoudness(true, kRate, 2);
  for (std::size_t at = 0; at < pcm.size(); at += kPiece) {
    // Pauses before the first block, within the first segment and before the last.
    if (at == kPiece || at == 40 * kPiece || at == pcm.size() / kPiece / 2 * kPiece)
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    driver::MeasurePcm(pcm.data() + at,
                       static_cast<std::uint32_t>(std::min(kPiece, pcm.size() - at)));
  }
  const driver::LoudnessFigures paused = driver::EndLoudness();
  ASSERT_TRUE(paused.measured);
  EXPECT_DOUBLE_EQ(paused.integrated, straight.integrated);
  EXPECT_DOUBLE_EQ(paused.range, straight.range);
  EXPECT_DOUBLE_EQ(paused.true_peak, straight.true_peak);
}

TEST(Loudness, NothingMeasuredGivesNoFigures) {
  const std::vector<std::uint8_t> pcm = Pcm({{1, -20}}, 2);
  driver::BeginLoudness(false, kRate, 2);
  driver::MeasurePcm(pcm.data(), static_cast<std::uint32_t>(pcm.size()));
  EXPECT_FALSE(driver::EndLoudness().measured) << "not asked for";
  driver::BeginLoudness(true, kRate, 2);
  EXPECT_TRUE(driver::LoudnessAwaitsPcm());
  EXPECT_FALSE(driver::EndLoudness().measured) << "no PCM";
  driver::BeginLoudness(true, 0, 0);
  driver::MeasurePcm(pcm.data(), static_cast<std::uint32_t>(pcm.size()));
  EXPECT_FALSE(driver::EndLoudness().measured) << "no format to measure in";
}

// Silence is measured: below the absolute gate, its loudness and peak are minus infinity.
TEST(Loudness, SilenceIsMinusInfinity) {
  const std::vector<std::uint8_t> silence(kRate * 4 * 5, 0);
  const driver::LoudnessFigures figures = Measure(silence, 2);
  ASSERT_TRUE(figures.measured);
  EXPECT_TRUE(std::isinf(figures.integrated) && figures.integrated < 0);
  EXPECT_EQ(figures.range, 0);
  EXPECT_TRUE(std::isinf(figures.true_peak) && figures.true_peak < 0);
}

// The format the library tells replaces the first frame header's, until the first PCM.
TEST(Loudness, FormatSetBeforeTheFirstPcmCounts) {
  const std::vector<std::uint8_t> mono = Pcm({{10, -23}}, 1);
  driver::BeginLoudness(true, kRate, 2);
  driver::SetLoudnessFormat(kRate, 1);
  driver::MeasurePcm(mono.data(), static_cast<std::uint32_t>(mono.size()));
  EXPECT_FALSE(driver::LoudnessAwaitsPcm());
  driver::SetLoudnessFormat(kRate, 2);  // too late: the meter runs
  EXPECT_NEAR(driver::EndLoudness().integrated, -26.0, 0.1);
}

TEST(Loudness, FiguresHaveOneDecimal) {
  const struct {
    double value;
    const char* text;
  } rows[] = {{-23.04, "-23.0"}, {-22.96, "-23.0"}, {4.25, "4.2"},      {0.0, "0.0"},
              {-0.04, "-0.0"},   {12.0, "12.0"},    {-INFINITY, "-inf"}};
  for (const auto& row : rows) EXPECT_EQ(driver::LoudnessFigureText(row.value), row.text);
}

// The meter measures a long file in segments on several threads; its figures are those
// of one libebur128 state over the whole file (but for the rounding of the sums; the true
// peak exactly), however
// long the file and its last segment are: a second and more of its own, less (measured
// again with the one before), a few frames, none.
TEST(Loudness, LongFilesGiveTheFiguresOfOneStateOverTheWhole) {
  const struct {
    std::uint16_t rate, channels;
    double seconds;
  } rows[] = {
      {48000, 2, 47.3}, {48000, 2, 50.25}, {48000, 2, 40.0},  {48000, 2, 30.6}, {48000, 2, 20.02},
      {48000, 1, 21.5}, {44100, 2, 33.0},  {22050, 1, 10.35}, {48000, 2, 9.0},
  };
  std::mt19937 random(128);
  std::normal_distribution<double> normal(0.0, 1.0);
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << row.rate << " Hz, " << row.channels << " channels, " << row.seconds << " s");
    // Noise in steps of 0.7 s at levels from -40 to -10 dBFS, the right channel lower.
    const auto frames = static_cast<std::size_t>(row.seconds * row.rate);
    std::vector<short> samples(frames * row.channels);
    std::vector<std::uint8_t> pcm;
    double level = 0;
    for (std::size_t i = 0; i < frames; ++i) {
      if (i % (row.rate * 7 / 10) == 0)
        level = std::pow(10.0, (-40 + 30 * (random() % 7) / 6.0) / 20);
      for (std::uint16_t c = 0; c < row.channels; ++c) {
        const double value = std::clamp(level * (1 - 0.3 * c) * normal(random), -1.0, 1.0);
        const auto sample = static_cast<std::int16_t>(std::lround(32767 * value));
        samples[i * row.channels + c] = sample;
        pcm.push_back(static_cast<std::uint8_t>(sample & 0xFF));
        pcm.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xFF));
      }
    }
    ebur128_state* whole = ebur128_init(row.channels, row.rate,
                                        EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_short(whole, samples.data(), frames);
    double integrated = 0;
    double range = 0;
    double peak = 0;
    ebur128_loudness_global(whole, &integrated);
    ebur128_loudness_range(whole, &range);
    for (unsigned c = 0; c < row.channels; ++c) {
      double channel = 0;
      ebur128_true_peak(whole, c, &channel);
      peak = std::max(peak, channel);
    }
    ebur128_destroy(&whole);

    // On every thread the meter may have, and on one alone (one state over the whole).
    for (const unsigned threads : {host::kMostMeterThreads, 1u}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      host::SetMeterThreads(threads);
      driver::BeginLoudness(true, row.rate, row.channels);
      for (std::size_t at = 0; at < pcm.size(); at += 4608)
        driver::MeasurePcm(pcm.data() + at, static_cast<std::uint32_t>(
                                                std::min<std::size_t>(4608, pcm.size() - at)));
      const driver::LoudnessFigures figures = driver::EndLoudness();
      ASSERT_TRUE(figures.measured);
      EXPECT_NEAR(figures.integrated, integrated, 1e-9);
      EXPECT_NEAR(figures.range, range, 1e-9);
      EXPECT_EQ(figures.true_peak, 20 * std::log10(peak));
    }
    host::SetMeterThreads(host::kMostMeterThreads);
    EXPECT_GT(range, 3.0) << "the levels must vary";
  }
}

}  // namespace
