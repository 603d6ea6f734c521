#include "host/emulation/framebuffer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/emulation/font8x8.h"
#include "host/emulation/png_file.h"
#include "host/emulation/stroked_font.h"

namespace host {

namespace {

constexpr std::array<RgbColour, 16> kVgaPalette{{{0, 0, 0},
                                                 {0, 0, 170},
                                                 {0, 170, 0},
                                                 {0, 170, 170},
                                                 {170, 0, 0},
                                                 {170, 0, 170},
                                                 {170, 85, 0},
                                                 {170, 170, 170},
                                                 {85, 85, 85},
                                                 {85, 85, 255},
                                                 {85, 255, 85},
                                                 {85, 255, 255},
                                                 {255, 85, 85},
                                                 {255, 85, 255},
                                                 {255, 255, 85},
                                                 {255, 255, 255}}};

// At most about sixty pictures a second reach the window.
constexpr auto kPresentInterval = std::chrono::milliseconds(16);

constexpr Viewport kFullScreen{0, 0, kScreenWidth - 1, kScreenHeight - 1, true};

struct Box {
  int x1, y1, x2, y2;
};

Box Normalised(int x1, int y1, int x2, int y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

std::uint32_t RowBytes(int width) {
  return static_cast<std::uint32_t>(width + 1) / 2;
}

}  // namespace

Framebuffer::Framebuffer(const Vectors* vectors, std::string screenshot_dir,
                         std::unique_ptr<Presenter> presenter, Presentation presentation)
    : vectors_(vectors),
      screenshot_dir_(std::move(screenshot_dir)),
      presenter_(std::move(presenter)),
      presentation_(presenter_ ? presentation : Presentation::kHeadless),
      pixels_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0) {
  ResetState();
}

void Framebuffer::ResetState() {
  std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
  palette_ = kVgaPalette;
  viewport_ = kFullScreen;
  colour_ = 15;
  background_ = 0;
  fill_colour_ = 15;
  fill_pattern_ = kSolidFill;
  font_ = kDefaultFont;
  text_size_ = 1;
  cp_x_ = cp_y_ = 0;
  changed_ = true;
}

int Framebuffer::Start() {
  if (presentation_ != Presentation::kHeadless && !presenting_) {
    presenting_ = presenter_->Open();
    if (!presenting_ && presentation_ == Presentation::kWindow) return kGraphNotDetected;
  }
  ResetState();
  started_ = true;
  return kGraphOk;
}

void Framebuffer::Close() {
  if (presenting_) presenter_->Close();
  presenting_ = false;
  started_ = false;
}

void Framebuffer::RestoreTextMode() {
  Close();
}

void Framebuffer::SetBackground(int colour) {
  background_ = colour & 15;
  changed_ = true;
}

void Framebuffer::SetPaletteEntry(int index, RgbColour rgb) {
  palette_[index & 15] = rgb;
  changed_ = true;
}

void Framebuffer::SetFillStyle(int pattern, int colour) {
  fill_pattern_ = pattern;
  fill_colour_ = colour & 15;
}

void Framebuffer::Plot(int x, int y, int colour) {
  if (viewport_.clip &&
      (x < 0 || y < 0 || x > viewport_.x2 - viewport_.x1 || y > viewport_.y2 - viewport_.y1)) {
    return;
  }
  const int sx = viewport_.x1 + x, sy = viewport_.y1 + y;
  if (sx < 0 || sy < 0 || sx >= kScreenWidth || sy >= kScreenHeight) return;
  pixels_[static_cast<std::size_t>(sy) * kScreenWidth + sx] = static_cast<std::uint8_t>(colour);
  changed_ = true;
}

void Framebuffer::Span(int x1, int x2, int y, int colour) {
  for (int x = x1; x <= x2; ++x) Plot(x, y, colour);
}

void Framebuffer::Bar(int x1, int y1, int x2, int y2) {
  const Box box = Normalised(x1, y1, x2, y2);
  const int colour = fill_pattern_ == 0 ? background_ : fill_colour_;
  for (int y = box.y1; y <= box.y2; ++y) Span(box.x1, box.x2, y, colour);
}

void Framebuffer::Line(int x1, int y1, int x2, int y2) {
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int step_x = x1 < x2 ? 1 : -1, step_y = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    Plot(x1, y1, colour_);
    if (x1 == x2 && y1 == y2) return;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x1 += step_x;
    }
    if (twice <= dx) {
      error += dx;
      y1 += step_y;
    }
  }
}

void Framebuffer::FillEllipse(int x, int y, int x_radius, int y_radius) {
  const int rx = std::abs(x_radius), ry = std::abs(y_radius);
  // half[r]: the half width of the row r rows from the centre.
  std::vector<int> half(static_cast<std::size_t>(ry) + 2, -1);
  for (int r = 0; r <= ry; ++r) {
    const double t = ry == 0 ? 0.0 : static_cast<double>(r) / ry;
    half[r] = static_cast<int>(std::lround(rx * std::sqrt(std::max(0.0, 1.0 - t * t))));
  }
  const int fill = fill_pattern_ == 0 ? background_ : fill_colour_;
  for (int r = -ry; r <= ry; ++r) Span(x - half[std::abs(r)], x + half[std::abs(r)], y + r, fill);
  // The outline: on every row, from the row's edge inwards to where the next row out
  // reaches, so that the ring has no gaps.
  for (int r = -ry; r <= ry; ++r) {
    const int edge = half[std::abs(r)];
    const int inner = std::min(edge, half[std::abs(r) + 1] + 1);
    Span(x - edge, x - inner, y + r, colour_);
    Span(x + inner, x + edge, y + r, colour_);
  }
}

void Framebuffer::MoveTo(int x, int y) {
  cp_x_ = x;
  cp_y_ = y;
}

void Framebuffer::SetTextStyle(int font, int /*direction*/, int size) {
  font_ = font == kSmallFont ? kSmallFont : kDefaultFont;
  text_size_ = std::clamp(size, 1, 10);
}

double Framebuffer::StrokeScale() const {
  // Size 7 gives 1.5 pixels per grid unit: capitals 18 pixels high.
  return text_size_ * 1.5 / 7.0;
}

void Framebuffer::DrawBitmapChar(int x, int y, std::uint8_t c) {
  static constexpr std::uint8_t kBlank[8] = {};
  const std::uint8_t* glyph = LowerGlyph(c);
  if (c >= 128) {
    const std::uint8_t* table = vectors_ ? vectors_->GlyphTable() : nullptr;
    glyph = table ? table + (c - 128) * 8 : kBlank;
  }
  const int n = text_size_;
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      if (!(glyph[row] & (0x80 >> column))) continue;
      for (int i = 0; i < n * n; ++i) Plot(x + column * n + i % n, y + row * n + i / n, colour_);
    }
  }
}

void Framebuffer::DrawStrokedChar(int x, int y, std::uint8_t c) {
  const double scale = StrokeScale();
  std::string_view rest = StrokedGlyph(c).strokes;
  int last_x = 0, last_y = 0;
  bool pen_down = false;
  while (!rest.empty()) {
    if (rest.front() == ';' || rest.front() == ' ') {
      pen_down = pen_down && rest.front() == ' ';
      rest.remove_prefix(1);
      continue;
    }
    int gx = 0, gy = 0;
    const char* end = rest.data() + rest.size();
    auto [after_x, bad_x] = std::from_chars(rest.data(), end, gx);
    if (bad_x != std::errc() || after_x == end || *after_x != ',') return;
    auto [after_y, bad_y] = std::from_chars(after_x + 1, end, gy);
    if (bad_y != std::errc()) return;
    rest.remove_prefix(static_cast<std::size_t>(after_y - rest.data()));
    const int px = x + static_cast<int>(std::lround(gx * scale));
    const int py = y + static_cast<int>(std::lround(gy * scale));
    if (pen_down) {
      Line(last_x, last_y, px, py);
    } else {
      Plot(px, py, colour_);
    }
    last_x = px;
    last_y = py;
    pen_down = true;
  }
}

void Framebuffer::OutText(std::string_view mazovia) {
  const int start_x = cp_x_;
  double stroke_advance = 0;
  for (std::size_t i = 0; i < mazovia.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(mazovia[i]);
    if (font_ == kSmallFont) {
      DrawStrokedChar(start_x + static_cast<int>(std::lround(stroke_advance * StrokeScale())),
                      cp_y_, c);
      stroke_advance += StrokedGlyph(c).advance;
    } else {
      DrawBitmapChar(start_x + static_cast<int>(i) * 8 * text_size_, cp_y_, c);
    }
  }
  cp_x_ = start_x + TextWidth(mazovia);
}

int Framebuffer::TextWidth(std::string_view mazovia) const {
  if (font_ != kSmallFont) return static_cast<int>(mazovia.size()) * 8 * text_size_;
  int units = 0;
  for (char c : mazovia) units += StrokedGlyph(static_cast<std::uint8_t>(c)).advance;
  return static_cast<int>(std::lround(units * StrokeScale()));
}

int Framebuffer::TextHeight(std::string_view /*mazovia*/) const {
  if (font_ != kSmallFont) return 8 * text_size_;
  return static_cast<int>(std::lround(kStrokeCellHeight * StrokeScale()));
}

std::uint32_t Framebuffer::ImageSize(int x1, int y1, int x2, int y2) const {
  const Box box = Normalised(x1, y1, x2, y2);
  const int width = box.x2 - box.x1 + 1, height = box.y2 - box.y1 + 1;
  return 4 + RowBytes(width) * static_cast<std::uint32_t>(height);
}

void Framebuffer::GetImage(int x1, int y1, int x2, int y2, void* block) {
  const Box box = Normalised(x1, y1, x2, y2);
  const int width = box.x2 - box.x1 + 1, height = box.y2 - box.y1 + 1;
  auto* out = static_cast<std::uint8_t*>(block);
  out[0] = static_cast<std::uint8_t>(width);
  out[1] = static_cast<std::uint8_t>(width >> 8);
  out[2] = static_cast<std::uint8_t>(height);
  out[3] = static_cast<std::uint8_t>(height >> 8);
  std::uint8_t* data = out + 4;
  std::memset(data, 0, RowBytes(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const int value = Pixel(viewport_.x1 + box.x1 + column, viewport_.y1 + box.y1 + row);
      data[row * RowBytes(width) + column / 2] |=
          static_cast<std::uint8_t>(column % 2 ? value : value << 4);
    }
  }
}

void Framebuffer::PutImage(int x, int y, const void* block, int mode) {
  const auto* in = static_cast<const std::uint8_t*>(block);
  const int width = in[0] | in[1] << 8, height = in[2] | in[3] << 8;
  const std::uint8_t* data = in + 4;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const std::uint8_t packed = data[row * RowBytes(width) + column / 2];
      const int value = column % 2 ? packed & 15 : packed >> 4;
      const int sx = viewport_.x1 + x + column, sy = viewport_.y1 + y + row;
      const int old = Pixel(sx, sy);
      int result = value;  // kCopyPut
      if (mode == 1) result = old ^ value;
      if (mode == 2) result = old | value;
      if (mode == 3) result = old & value;
      if (mode == 4) result = ~value & 15;
      Plot(x + column, y + row, result);
    }
  }
}

int Framebuffer::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
  return pixels_[static_cast<std::size_t>(y) * kScreenWidth + x];
}

void Framebuffer::ToRgb(std::vector<std::uint8_t>& rgb) const {
  rgb.resize(pixels_.size() * 3);
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    const RgbColour colour = palette_[pixels_[i] == 0 ? background_ : pixels_[i]];
    rgb[i * 3] = colour.r;
    rgb[i * 3 + 1] = colour.g;
    rgb[i * 3 + 2] = colour.b;
  }
}

void Framebuffer::Pump() {
  if (!presenting_) return;
  if (presenter_->ServeEvents()) changed_ = true;
  if (!changed_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_present_ < kPresentInterval) return;  // the next pump shows it
  presenter_->Present(*this);
  last_present_ = now;
  changed_ = false;
}

void Framebuffer::Screenshot() {
  if (screenshot_dir_.empty()) return;
  char name[32];
  std::snprintf(name, sizeof name, "/screen-%03d.png", ++screenshots_);
  std::vector<std::uint8_t> rgb;
  ToRgb(rgb);
  if (!WritePng(screenshot_dir_ + name, kScreenWidth, kScreenHeight, rgb)) {
    std::fprintf(stderr, "zarysek: cannot write the screenshot %s%s\n", screenshot_dir_.c_str(),
                 name);
  }
}

}  // namespace host
