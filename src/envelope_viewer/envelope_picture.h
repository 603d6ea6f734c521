// The envelope as a waveform picture: one bar per column for the highest peak the column
// covers, over a time axis in minutes and seconds, with a title in the top corner. A
// second envelope (the WAV's own) lies under the first in another colour, its top edge
// drawn over both; every column that covers a peak in which the two differ is tinted
// and marked in a red row under the time axis, so that a difference of one peak shows
// at a glance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace viewer {

inline constexpr int kPictureWidth = 1200;
inline constexpr int kPictureHeight = 300;
// The plot: a peak of p is a bar p * kLevelHeight rows high standing on kPlotBottom, so
// full scale (127) reaches kPlotTop.
inline constexpr int kTitleTop = 5;  // the title's and the legend's row of 8 x 8 glyphs
inline constexpr int kPlotLeft = 8;
inline constexpr int kPlotWidth = kPictureWidth - 2 * kPlotLeft;
inline constexpr int kPlotTop = 18;
inline constexpr int kLevelHeight = 2;
inline constexpr int kFullScale = 127;
inline constexpr int kPlotBottom = kPlotTop + kFullScale * kLevelHeight;  // the axis row
// The row of marks under the time labels: red under every column that differs.
inline constexpr int kMarkTop = kPlotBottom + 18;
inline constexpr int kMarkHeight = 6;

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb kBackground{255, 255, 255};
inline constexpr Rgb kFrame{200, 200, 200};
inline constexpr Rgb kGrid{232, 232, 232};
inline constexpr Rgb kInk{0, 0, 0};
inline constexpr Rgb kObwColour{40, 100, 200};
inline constexpr Rgb kWavColour{250, 170, 70};
inline constexpr Rgb kWavEdge{200, 80, 0};
inline constexpr Rgb kDifferTint{255, 215, 215};  // the plot's background where they differ
inline constexpr Rgb kDifferMark{220, 0, 0};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width x height triples, rows top first

  Rgb At(int x, int y) const;
};

struct EnvelopeView {
  std::string title;                // UTF-8: file name and block size, top left
  std::vector<std::uint8_t> peaks;  // the envelope, 0..127 per block
  bool with_wav = false;
  std::vector<std::uint8_t> wav_peaks;  // the WAV's own, drawn under `peaks`
  double seconds_per_peak = 0.01;
};

// How many of the peaks differ between the envelope and the WAV's own; where one of
// them is longer, each peak past the other's end counts. 0 without a WAV.
std::size_t DifferingPeaks(const EnvelopeView& view);

// Characters the font lacks are drawn as one '?' each.
Picture DrawEnvelope(const EnvelopeView& view);

// The axis label of a time in tenths of a second: "m:ss", or "m:ss.t" when tenths count.
std::string TimeLabel(std::int64_t tenths, bool with_tenths);

}  // namespace viewer
