#include "driver/true_peak.h"

#include <ebur128.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace driver {

namespace {

// libebur128 oversamples four times below 96 kHz (every rate of an MPEG audio file)
// through a Hann-windowed sinc of 49 taps; the phases below are its, computed the way it
// computes them. At higher rates every piece simply goes through libebur128.
constexpr unsigned kQuickRateBelow = 96000;
constexpr unsigned kTaps = 49;
constexpr unsigned kFactor = 4;
constexpr double kAlmostZero = 0.000001;  // libebur128 leaves out coefficients this small

// How far the quick interpolation may lie from libebur128's, as a share of the sum of
// |coefficient x sample| of an output. Single precision over 12 products, and the
// coefficients rounded to it, is within 14 x 2^-24 (under 1e-6) of the exact sum, and
// libebur128's double sum rounded to a float is within 2^-23 of it: ten times that,
// and more, is allowed.
constexpr double kRounding = 1e-5;

constexpr double kFullScale = 32768.0;

}  // namespace

void TruePeak::StateDeleter::operator()(ebur128_state* state) const {
  ebur128_destroy(&state);
}

TruePeak::TruePeak() = default;
TruePeak::~TruePeak() = default;

bool TruePeak::Start(unsigned rate, unsigned channels) {
  state_.reset(ebur128_init(channels, rate, EBUR128_MODE_TRUE_PEAK));
  if (!state_) return false;
  channels_ = channels;
  phases_.clear();
  if (rate < kQuickRateBelow) {
    phases_.resize(kFactor);
    for (unsigned tap = 0; tap < kTaps; ++tap) {
      const double m = static_cast<double>(tap) - static_cast<double>(kTaps - 1) / 2.0;
      double c = 1.0;
      if (std::fabs(m) > kAlmostZero)
        c = std::sin(m * std::numbers::pi / kFactor) / (m * std::numbers::pi / kFactor);
      c *= 0.5 * (1 - std::cos(2 * std::numbers::pi * tap / (kTaps - 1)));
      if (std::fabs(c) <= kAlmostZero) continue;
      Phase& phase = phases_[tap % kFactor];
      phase.delays.push_back(tap / kFactor);
      phase.coefficients.push_back(static_cast<float>(c));
    }
    gain_bound_ = 0;
    for (const Phase& phase : phases_) {
      double sum = 0;
      for (float c : phase.coefficients) sum += std::fabs(static_cast<double>(c));
      gain_bound_ = std::max(gain_bound_, sum);
    }
    history_frames_ = (kTaps + kFactor - 1) / kFactor - 1;
  }
  history_.assign(history_frames_ * channels_, 0);
  // Add allocates nothing: it may run where an allocation failure could not be reported.
  channel_.reserve(channels_ * (history_frames_ + kPieceFrames));
  largest_.assign(channels_, 0);
  state_current_ = true;
  peak_ = 0;
  interpolated_pieces_ = 0;
  pieces_ = 0;
  return true;
}

namespace {

// Eight single-precision values, computed at once where the processor can (four
// registers of them hold the 32 outputs that Reaches computes together).
using Floats = float __attribute__((vector_size(32)));
using Mask = int __attribute__((vector_size(32)));  // a comparison of Floats: -1 where true
constexpr std::size_t kFloats = sizeof(Floats) / sizeof(float);
constexpr std::size_t kVectors = 4;
constexpr std::size_t kOutputs = kVectors * kFloats;

// Whether the quick interpolation of `frames` samples from `in` (its history before it)
// by one phase reaches the limit anywhere. Taken 32 outputs at a time, every tap's
// product added in turn to sums that stay in registers. Compiled twice, once for
// processors with AVX2, which take eight of them in one instruction (chosen at run time:
// an indirect function chosen by the loader would run before a sanitizer's run-time).
[[gnu::always_inline]] inline bool ReachesIn(const float* in, std::size_t frames,
                                             const unsigned* delays, const float* coefficients,
                                             std::size_t taps, float limit) {
  std::size_t first = 0;
  for (; first + kOutputs <= frames; first += kOutputs) {
    std::array<Floats, kVectors> out{};
    for (std::size_t t = 0; t < taps; ++t) {
      const float coefficient = coefficients[t];
      const float* x = in + first - delays[t];
      for (std::size_t v = 0; v < kVectors; ++v) {
        Floats samples;
        std::memcpy(&samples, x + v * kFloats, sizeof samples);
        out[v] += coefficient * samples;
      }
    }
    Mask reaches{};
    for (const Floats& outputs : out) reaches |= (outputs >= limit) | (outputs <= -limit);
    for (std::size_t n = 0; n < kFloats; ++n)
      if (reaches[n] != 0) return true;
  }
  std::array<float, kOutputs> out{};
  const std::size_t count = frames - first;
  for (std::size_t t = 0; t < taps; ++t) {
    const float* x = in + first - delays[t];
    for (std::size_t n = 0; n < count; ++n) out[n] += coefficients[t] * x[n];
  }
  bool reaches = false;
  for (std::size_t n = 0; n < count; ++n) reaches |= std::fabs(out[n]) >= limit;
  return reaches;
}

bool ReachesPlain(const float* in, std::size_t frames, const unsigned* delays,
                  const float* coefficients, std::size_t taps, float limit) {
  return ReachesIn(in, frames, delays, coefficients, taps, limit);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] bool ReachesAvx2(const float* in, std::size_t frames,
                                         const unsigned* delays, const float* coefficients,
                                         std::size_t taps, float limit) {
  return ReachesIn(in, frames, delays, coefficients, taps, limit);
}

const bool kAvx2 = __builtin_cpu_supports("avx2");
#endif

bool Reaches(const float* in, std::size_t frames, const unsigned* delays, const float* coefficients,
             std::size_t taps, float limit) {
#if defined(__x86_64__)
  if (kAvx2) return ReachesAvx2(in, frames, delays, coefficients, taps, limit);
#endif
  return ReachesPlain(in, frames, delays, coefficients, taps, limit);
}

// A sample as a share of full scale, in single precision: exactly the sample divided by
// 32768 in double precision and rounded to single.
constexpr float kShare = 1.0f / 32768.0f;

}  // namespace

bool TruePeak::PhaseReaches(const Phase& phase, const float* channel, std::size_t frames,
                            float limit) {
  return Reaches(channel + history_frames_, frames, phase.delays.data(), phase.coefficients.data(),
                 phase.delays.size(), limit);
}

// Whether the piece's interpolated samples could reach the peak so far. The piece's
// history is part of its outputs' sums. Every bound is an upper one: true whenever
// libebur128's interpolation of the piece could give a higher peak.
bool TruePeak::MayRaisePeak(const short* samples, std::size_t frames) {
  if (phases_.empty()) return true;
  // Every channel apart, its history first, and its largest sample.
  const std::size_t row = history_frames_ + frames;
  channel_.resize(channels_ * row);
  std::vector<int>& largest = largest_;
  std::fill(largest.begin(), largest.end(), 0);
  for (unsigned c = 0; c < channels_; ++c) {
    float* out = channel_.data() + c * row;
    for (std::size_t i = 0; i < history_frames_; ++i) {
      const short sample = history_[i * channels_ + c];
      largest[c] = std::max(largest[c], std::abs(sample));
      out[i] = static_cast<float>(sample) * kShare;
    }
  }
  if (channels_ == 2) {
    float* left = channel_.data() + history_frames_;
    float* right = left + row;
    int left_largest = 0;
    int right_largest = 0;
    for (std::size_t i = 0; i < frames; ++i) {
      left_largest = std::max(left_largest, std::abs(samples[2 * i]));
      right_largest = std::max(right_largest, std::abs(samples[2 * i + 1]));
      left[i] = static_cast<float>(samples[2 * i]) * kShare;
      right[i] = static_cast<float>(samples[2 * i + 1]) * kShare;
    }
    largest[0] = std::max(largest[0], left_largest);
    largest[1] = std::max(largest[1], right_largest);
  } else {
    for (unsigned c = 0; c < channels_; ++c) {
      float* out = channel_.data() + c * row + history_frames_;
      for (std::size_t i = 0; i < frames; ++i) {
        const short sample = samples[i * channels_ + c];
        largest[c] = std::max(largest[c], std::abs(sample));
        out[i] = static_cast<float>(sample) * kShare;
      }
    }
  }
  for (unsigned c = 0; c < channels_; ++c) {
    const double share = largest[c] / kFullScale;
    const double rounding = kRounding * gain_bound_ * share;
    // No phase amplifies more than its sum of |coefficients|.
    if (share * gain_bound_ + rounding < peak_) continue;
    // One phase gives the samples themselves (a few frames late, so those of the
    // history too).
    if (share + rounding >= peak_) return true;
    const float limit = static_cast<float>(peak_ - rounding);
    for (const Phase& phase : phases_)
      if (phase.delays.size() > 1 && PhaseReaches(phase, channel_.data() + c * row, frames, limit))
        return true;
  }
  return false;
}

void TruePeak::KeepHistory(const short* samples, std::size_t frames) {
  if (history_frames_ == 0) return;
  const std::size_t keep = history_frames_ * channels_;
  const std::size_t given = frames * channels_;
  if (given >= keep) {
    std::copy(samples + given - keep, samples + given, history_.begin());
    return;
  }
  std::copy(history_.begin() + static_cast<std::ptrdiff_t>(given), history_.end(),
            history_.begin());
  std::copy(samples, samples + given, history_.end() - static_cast<std::ptrdiff_t>(given));
}

void TruePeak::Lead(const short* samples, std::size_t frames) {
  if (frames == 0) return;
  state_current_ = false;
  KeepHistory(samples, frames);
}

void TruePeak::Add(const short* samples, std::size_t frames) {
  while (frames > 0) {
    const std::size_t piece = std::min(frames, kPieceFrames);
    AddPiece(samples, piece);
    samples += piece * channels_;
    frames -= piece;
  }
}

void TruePeak::AddPiece(const short* samples, std::size_t frames) {
  if (!state_) return;
  ++pieces_;
  if (MayRaisePeak(samples, frames)) {
    ++interpolated_pieces_;
    ebur128_state* state = state_.get();
    // After pieces left out, the filter gets the samples it needs from before this one;
    // what it makes of them is not counted (the peak is read of the next call only).
    if (!state_current_) ebur128_add_frames_short(state, history_.data(), history_frames_);
    ebur128_add_frames_short(state, samples, frames);
    for (unsigned c = 0; c < channels_; ++c) {
      double peak = 0;
      if (ebur128_prev_true_peak(state, c, &peak) == EBUR128_SUCCESS) peak_ = std::max(peak_, peak);
    }
    state_current_ = true;
  } else {
    state_current_ = false;
  }
  KeepHistory(samples, frames);
}

}  // namespace driver
