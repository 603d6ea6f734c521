// The software framebuffer behind host::Video: 640 x 480 pixels of four bits (one byte
// each here, only the low nibble used) and a 16-entry RGB palette. It draws headless;
// a Presenter, when given, shows it in a window at Pump time.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/vectors.h"
#include "host/video.h"

namespace host {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

class Framebuffer;

// Shows the framebuffer somewhere. The framebuffer calls it only from Start, Close and
// Pump, on the program's thread.
class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual bool Open() = 0;  // false: nothing can be shown
  virtual void Close() = 0;
  // Serves pending window events; true when the picture must be shown again (the
  // cursor moved, the window was exposed).
  virtual bool ServeEvents() = 0;
  virtual void Present(const Framebuffer& screen) = 0;
};

enum class Presentation : std::uint8_t {
  kHeadless,         // never shown
  kWindow,           // shown; failing to open the window fails Start
  kWindowIfPossible  // shown when the window opens, else headless
};

class Framebuffer : public Video {
 public:
  // `vectors` is read at every text output for characters 128..255 (null: they are
  // blank); it must outlive the framebuffer. `screenshot_dir` empty: no screenshots.
  explicit Framebuffer(const Vectors* vectors, std::string screenshot_dir = {},
                       std::unique_ptr<Presenter> presenter = nullptr,
                       Presentation presentation = Presentation::kHeadless);

  int Start() override;
  void Close() override;
  void RestoreTextMode() override;
  bool Started() const override { return started_; }
  int MaxX() const override { return kScreenWidth - 1; }
  int MaxY() const override { return kScreenHeight - 1; }

  void SetViewport(const Viewport& viewport) override { viewport_ = viewport; }
  Viewport GetViewport() const override { return viewport_; }
  void SetColour(int colour) override { colour_ = colour & 15; }
  int GetColour() const override { return colour_; }
  void SetBackground(int colour) override;
  void SetPaletteEntry(int index, RgbColour rgb) override;
  RgbColour PaletteEntry(int index) const override { return palette_[index & 15]; }
  // Every pattern but the empty one (0, the background colour) fills solidly.
  void SetFillStyle(int pattern, int colour) override;

  void Bar(int x1, int y1, int x2, int y2) override;
  void Line(int x1, int y1, int x2, int y2) override;
  void FillEllipse(int x, int y, int x_radius, int y_radius) override;
  void MoveTo(int x, int y) override;
  void OutText(std::string_view mazovia) override;
  // Horizontal text only: a vertical direction draws horizontally too.
  void SetTextStyle(int font, int direction, int size) override;
  int TextWidth(std::string_view mazovia) const override;
  int TextHeight(std::string_view mazovia) const override;

  // Block: width and height as two little-endian 16-bit words, then each row with two
  // pixels a byte (left pixel in the high nibble).
  std::uint32_t ImageSize(int x1, int y1, int x2, int y2) const override;
  void GetImage(int x1, int y1, int x2, int y2, void* block) override;
  void PutImage(int x, int y, const void* block, int mode) override;

  int Pixel(int x, int y) const override;
  void Pump() override;
  void PresentNow() override;
  void Screenshot() override;

  // The picture as 640 x 480 RGB triples, the background colour shown for index 0.
  void ToRgb(std::vector<std::uint8_t>& rgb) const;
  // The picture as 640 x 480 colour indices, row by row, and the colour an index shows.
  const std::uint8_t* Indices() const { return pixels_.data(); }
  RgbColour ShownColour(int index) const { return palette_[index == 0 ? background_ : index & 15]; }
  bool Presented() const { return presenter_ != nullptr && presenting_; }

 private:
  struct Box {
    int x1, y1, x2, y2;  // inclusive
  };
  static Box Normalised(int x1, int y1, int x2, int y2);  // corners in any order
  // Clips a box of viewport coordinates to the viewport (when clipping is on) and to the
  // screen, and turns it into screen coordinates; false when nothing is left.
  bool ToScreen(Box& box) const;
  std::uint8_t* Row(int y) {  // screen row y
    return pixels_.data() + static_cast<std::size_t>(y) * kScreenWidth;
  }
  void Plot(int x, int y, int colour);  // viewport coordinates, clipped
  void Fill(Box box, int colour);       // viewport coordinates, clipped; row by row
  void Span(int x1, int x2, int y, int colour);
  void DrawBitmapChar(int x, int y, std::uint8_t c);
  void DrawStrokedChar(int x, int y, std::uint8_t c);
  void ResetState();
  double StrokeScale() const;

  const Vectors* vectors_;
  std::string screenshot_dir_;
  std::unique_ptr<Presenter> presenter_;
  Presentation presentation_;
  bool presenting_ = false;
  bool started_ = false;
  bool changed_ = false;
  std::chrono::steady_clock::time_point last_present_{};
  int screenshots_ = 0;

  std::vector<std::uint8_t> pixels_;
  std::array<RgbColour, 16> palette_{};
  Viewport viewport_;
  int colour_ = 15;
  int background_ = 0;
  int fill_colour_ = 15;
  int fill_pattern_ = kSolidFill;
  int font_ = kDefaultFont;
  int text_size_ = 1;
  int cp_x_ = 0, cp_y_ = 0;
};

}  // namespace host
