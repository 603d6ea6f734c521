// The envelope as a waveform picture: one bar per column for the highest peak the column
// covers, over a time axis in minutes and seconds, with a title in the top corner. A
// second envelope (the WAV's own) lies under the first in another colour, its top edge
// drawn over both, so that where the two differ it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace viewer {

inline constexpr int kPictureWidth = 1200;
inline constexpr int kPictureHeight = 300;
// The plot: a peak of p is a bar p * kLevelHeight rows high standing on kPlotBottom, so
// full scale (127) reaches kPlotTop.
inline constexpr int kPlotLeft = 8;
inline constexpr int kPlotWidth = kPictureWidth - 2 * kPlotLeft;
inline constexpr int kPlotTop = 18;
inline constexpr int kLevelHeight = 2;
inline constexpr int kFullScale = 127;
inline constexpr int kPlotBottom = kPlotTop + kFullScale * kLevelHeight;  // the axis row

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

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width x height triples, rows top first

  Rgb At(int x, int y) const;
};

struct EnvelopeView {
  std::string title;                // file name and block size, top left
  std::vector<std::uint8_t> peaks;  // the envelope, 0..127 per block
  bool with_wav = false;
  std::vector<std::uint8_t> wav_peaks;  // the WAV's own, drawn under `peaks`
  double seconds_per_peak = 0.01;
};

Picture DrawEnvelope(const EnvelopeView& view);

// The axis label of a time in tenths of a second: "m:ss", or "m:ss.t" when tenths count.
std::string TimeLabel(std::int64_t tenths, bool with_tenths);

}  // namespace viewer
