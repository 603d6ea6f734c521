// The true peak of 16-bit PCM, the same figure as libebur128's own full measurement
// (bit for bit), at a fraction of its cost. libebur128 oversamples every sample four
// times through its interpolation filter, which is most of the cost of a loudness
// measurement; here a quick interpolation of our own, in single precision with a margin
// for its rounding, first decides whether a piece of PCM could raise the peak found so
// far. Only such pieces go through libebur128's interpolation, after the samples that
// its filter needs from before them; every other piece lies provably below the peak.
#pragma once

#include <ebur128.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace driver {

class TruePeak {
 public:
  TruePeak();
  ~TruePeak();
  TruePeak(const TruePeak&) = delete;
  TruePeak& operator=(const TruePeak&) = delete;

  // False when libebur128 will not measure this format.
  bool Start(unsigned rate, unsigned channels);
  // Interleaved samples of whole sample frames, in the order of the stream. Looked at in
  // pieces of kPieceFrames: the smaller the piece, the fewer frames libebur128 has to
  // oversample around a rise of the peak.
  static constexpr std::size_t kPieceFrames = 1152;
  void Add(const short* samples, std::size_t frames);
  // Samples before the next ones added that are measured elsewhere: the interpolation
  // of the next ones needs the last of them.
  void Lead(const short* samples, std::size_t frames);
  // The highest true peak of the channels since Start, as a linear factor (1.0 is full
  // scale): libebur128's own ebur128_true_peak over the same samples.
  double Peak() const { return peak_; }
  // How many pieces went through libebur128's interpolation, and how many there were.
  std::size_t InterpolatedPieces() const { return interpolated_pieces_; }
  std::size_t Pieces() const { return pieces_; }

 private:
  // One phase of the interpolation filter: the output between two samples as a sum of
  // the current and earlier samples, each weighed by its coefficient.
  struct Phase {
    std::vector<unsigned> delays;
    std::vector<float> coefficients;
  };
  struct StateDeleter {
    void operator()(ebur128_state* state) const;
  };

  void AddPiece(const short* samples, std::size_t frames);
  bool PhaseReaches(const Phase& phase, const float* channel, std::size_t frames, float limit);
  bool MayRaisePeak(const short* samples, std::size_t frames);
  void KeepHistory(const short* samples, std::size_t frames);

  std::unique_ptr<ebur128_state, StateDeleter> state_;
  unsigned channels_ = 0;
  std::vector<Phase> phases_;
  double gain_bound_ = 1;           // the largest sum of |coefficients| of any phase
  std::size_t history_frames_ = 0;  // the samples the filter needs from before a piece
  std::vector<short> history_;      // the last history_frames_ frames, zeros at the start
  bool state_current_ = true;       // libebur128 has had every frame up to here
  double peak_ = 0;
  // The channels of a piece one after another, each with its history first.
  std::vector<float> channel_;
  std::vector<int> largest_;  // each channel's largest sample of a piece and its history
  std::size_t interpolated_pieces_ = 0;
  std::size_t pieces_ = 0;
};

}  // namespace driver
