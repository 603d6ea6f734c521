#include "envelope_viewer/envelope_picture.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "base/mazovia.h"
#include "host/emulation/font8x8.h"
#include "ui/glyphs.h"

namespace viewer {

namespace {

constexpr int kGlyph = 8;
constexpr int kTickLength = 4;
constexpr int kLabelY = kPlotBottom + kTickLength + 3;
constexpr int kLeastTickSpacing = 90;  // pixels between two labelled ticks at least

class Canvas {
 public:
  Canvas() {
    picture_.width = kPictureWidth;
    picture_.height = kPictureHeight;
    picture_.rgb.resize(static_cast<std::size_t>(kPictureWidth) * kPictureHeight * 3);
    Fill(0, 0, kPictureWidth, kPictureHeight, kBackground);
  }

  // The rectangle [x, x + w) x [y, y + h), clipped to the picture.
  void Fill(int x, int y, int w, int h, Rgb colour) {
    const int x0 = std::max(x, 0);
    const int x1 = std::min(x + w, kPictureWidth);
    for (int row = std::max(y, 0); row < std::min(y + h, kPictureHeight); ++row)
      for (int col = x0; col < x1; ++col) {
        std::uint8_t* at = &picture_.rgb[(static_cast<std::size_t>(row) * kPictureWidth + col) * 3];
        at[0] = colour.r;
        at[1] = colour.g;
        at[2] = colour.b;
      }
  }

  // 8 x 8 glyphs of the program's font, a Mazovia text's characters: both halves, the
  // Polish letters among them.
  void Text(int x, int y, const std::string& mazovia, Rgb colour) {
    for (const char c : mazovia) {
      const auto code = static_cast<unsigned char>(c);
      const std::uint8_t* glyph =
          code < 128 ? host::LowerGlyph(code)
                     : &ui::UpperGlyphTable[static_cast<std::size_t>(code - 128) * kGlyph];
      for (int row = 0; row < kGlyph; ++row)
        for (int col = 0; col < kGlyph; ++col)
          if (glyph[row] & (0x80 >> col)) Fill(x + col, y + row, 1, 1, colour);
      x += kGlyph;
    }
  }

  Picture Take() { return std::move(picture_); }

 private:
  Picture picture_;
};

int TextWidth(const std::string& text) {
  return static_cast<int>(text.size()) * kGlyph;
}

// The peaks [first, end) of `count` that column `column` covers: with more peaks than
// columns a column stands for several, with fewer a peak spreads over several columns.
struct Covered {
  std::size_t first;
  std::size_t end;
};

Covered CoveredBy(std::size_t count, int column) {
  const std::size_t first = static_cast<std::size_t>(column) * count / kPlotWidth;
  return {first, std::max(static_cast<std::size_t>(column + 1) * count / kPlotWidth, first + 1)};
}

// The highest peak of those the column covers; -1 when the series ends before it.
int ColumnPeak(const std::vector<std::uint8_t>& peaks, std::size_t count, int column) {
  const Covered covered = CoveredBy(count, column);
  int highest = -1;
  for (std::size_t i = covered.first; i < std::min(covered.end, peaks.size()); ++i)
    highest = std::max<int>(highest, std::min<int>(peaks[i], kFullScale));
  return highest;
}

bool Differ(const EnvelopeView& view, std::size_t i) {
  return i >= view.peaks.size() || i >= view.wav_peaks.size() || view.peaks[i] != view.wav_peaks[i];
}

// Whether any of the peaks that column `column` covers differs.
bool ColumnDiffers(const EnvelopeView& view, std::size_t count, int column) {
  const Covered covered = CoveredBy(count, column);
  for (std::size_t i = covered.first; i < std::min(covered.end, count); ++i)
    if (Differ(view, i)) return true;
  return false;
}

void DrawDifferences(Canvas& canvas, const EnvelopeView& view, std::size_t count) {
  for (int column = 0; column < kPlotWidth; ++column) {
    if (!ColumnDiffers(view, count, column)) continue;
    const int x = kPlotLeft + column;
    canvas.Fill(x, kPlotTop, 1, kPlotBottom - kPlotTop, kDifferTint);
    // A mark is three columns wide at least, so that one peak among thousands shows.
    const int left = std::max(x - 1, kPlotLeft);
    const int right = std::min(x + 2, kPlotLeft + kPlotWidth);
    canvas.Fill(left, kMarkTop, right - left, kMarkHeight, kDifferMark);
  }
}

int BarTop(int peak) {
  return kPlotBottom - peak * kLevelHeight;
}

void DrawBars(Canvas& canvas, const EnvelopeView& view, std::size_t count) {
  for (int column = 0; column < kPlotWidth; ++column) {
    const int x = kPlotLeft + column;
    const int obw = ColumnPeak(view.peaks, count, column);
    const int wav = view.with_wav ? ColumnPeak(view.wav_peaks, count, column) : -1;
    if (wav > 0) canvas.Fill(x, BarTop(wav), 1, wav * kLevelHeight, kWavColour);
    if (obw > 0) canvas.Fill(x, BarTop(obw), 1, obw * kLevelHeight, kObwColour);
    if (wav > 0) canvas.Fill(x, BarTop(wav), 1, 1, kWavEdge);
  }
}

// Ticks at the first step (in tenths of a second) that leaves room for the labels.
void DrawTimeAxis(Canvas& canvas, double seconds) {
  static constexpr std::array<std::int64_t, 18> kSteps{
      1, 2, 5, 10, 20, 50, 100, 150, 300, 600, 1200, 3000, 6000, 9000, 18000, 36000, 72000, 180000};
  canvas.Fill(kPlotLeft, kPlotBottom, kPlotWidth, 1, kInk);
  std::int64_t step = seconds <= 0 ? 10 : kSteps.back();  // an empty envelope: 0:00 alone
  for (const std::int64_t candidate : kSteps)
    if (seconds > 0 &&
        static_cast<double>(candidate) / 10.0 / seconds * kPlotWidth >= kLeastTickSpacing) {
      step = candidate;
      break;
    }
  for (std::int64_t tenths = 0; static_cast<double>(tenths) / 10.0 <= seconds || tenths == 0;
       tenths += step) {
    const int x = seconds <= 0 ? kPlotLeft
                               : kPlotLeft + static_cast<int>(static_cast<double>(tenths) / 10.0 /
                                                              seconds * kPlotWidth);
    if (tenths > 0) canvas.Fill(x, kPlotTop, 1, kPlotBottom - kPlotTop, kGrid);
    canvas.Fill(x, kPlotBottom, 1, kTickLength + 1, kInk);
    const std::string label = TimeLabel(tenths, step < 10);
    const int label_x = std::clamp(x - TextWidth(label) / 2, 0, kPictureWidth - TextWidth(label));
    canvas.Text(label_x, kLabelY, label, kInk);
    if (seconds <= 0) break;
  }
}

// Right-aligned: the two colours of the bars and the mark of the differing columns,
// with how many peaks differ.
void DrawLegend(Canvas& canvas, std::size_t differing) {
  const std::string obw = "OBW peaks";
  const std::string wav = "the WAV's own, from its PCM";
  const std::string differ = differing == 0 ? "none differ" : std::to_string(differing) + " differ";
  constexpr int kKey = 12;  // a key's box and the gap after it
  constexpr int kGap = 16;  // between two entries
  int x = kPictureWidth - kPlotLeft - TextWidth(differ) - kKey - kGap - TextWidth(wav) - kKey -
          kGap - TextWidth(obw) - kKey;
  canvas.Fill(x, kTitleTop, kGlyph, kGlyph, kObwColour);
  canvas.Text(x + kKey, kTitleTop, obw, kInk);
  x += kKey + TextWidth(obw) + kGap;
  canvas.Fill(x, kTitleTop, kGlyph, kGlyph, kWavColour);
  canvas.Fill(x, kTitleTop, kGlyph, 1, kWavEdge);
  canvas.Text(x + kKey, kTitleTop, wav, kInk);
  x += kKey + TextWidth(wav) + kGap;
  canvas.Fill(x, kTitleTop, kGlyph, kGlyph, kDifferMark);
  canvas.Text(x + kKey, kTitleTop, differ, kInk);
}

}  // namespace

Rgb Picture::At(int x, int y) const {
  const std::uint8_t* at = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  return {at[0], at[1], at[2]};
}

std::string TimeLabel(std::int64_t tenths, bool with_tenths) {
  const std::int64_t seconds = tenths / 10;
  std::string label = std::to_string(seconds / 60) + ":" +
                      static_cast<char>('0' + seconds % 60 / 10) +
                      static_cast<char>('0' + seconds % 10);
  if (with_tenths) label += std::string(".") + static_cast<char>('0' + tenths % 10);
  return label;
}

std::size_t DifferingPeaks(const EnvelopeView& view) {
  if (!view.with_wav) return 0;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < std::max(view.peaks.size(), view.wav_peaks.size()); ++i)
    differing += Differ(view, i);
  return differing;
}

Picture DrawEnvelope(const EnvelopeView& view) {
  Canvas canvas;
  const std::size_t count = std::max(view.peaks.size(), view.with_wav ? view.wav_peaks.size() : 0);
  const double seconds = static_cast<double>(count) * view.seconds_per_peak;
  // The frame: full scale is the row under its top line.
  canvas.Fill(kPlotLeft - 1, kPlotTop - 1, kPlotWidth + 2, 1, kFrame);
  canvas.Fill(kPlotLeft - 1, kPlotTop - 1, 1, kPlotBottom - kPlotTop + 1, kFrame);
  canvas.Fill(kPlotLeft + kPlotWidth, kPlotTop - 1, 1, kPlotBottom - kPlotTop + 1, kFrame);
  DrawTimeAxis(canvas, seconds);
  if (view.with_wav) DrawDifferences(canvas, view, count);  // over the grid, under the bars
  DrawBars(canvas, view, count);
  canvas.Text(kPlotLeft, kTitleTop, base::Utf8ToMazovia(view.title), kInk);
  if (view.with_wav) DrawLegend(canvas, DifferingPeaks(view));
  return canvas.Take();
}

}  // namespace viewer
