/*
 * Draws a 16-colour screen into pixels_, one byte a pixel holding a colour index, and hands it to
 * a presenter or a PNG file. Plot and Fill clip through ToScreen, which also turns viewport
 * coordinates into screen ones; wholly visible bitmap characters and PutImage call ToScreen
 * themselves and then write the rows directly. Drawing sets changed_, which Pump uses to present
 * at intervals, while PresentNow does not wait. Start must come before either shows anything, but
 * drawing, ToRgb and Screenshot need no window. ToRgb applies the palette, so a palette change
 * recolours what is already drawn.
 */
#include "host/emulation/framebuffer.h"

#include <algorithm>
#include <bit>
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

// Two pixels share a byte and each row starts on a new one: width 5 takes 3 bytes, with the last
// low nibble unused.
std::uint32_t RowBytes(int width) {
  return static_cast<std::uint32_t>(width + 1) / 2;
}

// The two pixels of a byte of an image block, the high nibble first.
constexpr std::array<std::array<std::uint8_t, 2>, 256> kUnpacked = [] {
  std::array<std::array<std::uint8_t, 2>, 256> pairs{};
  for (int b = 0; b < 256; ++b)
    pairs[b] = {static_cast<std::uint8_t>(b >> 4), static_cast<std::uint8_t>(b & 15)};
  return pairs;
}();

// Packs `count` pairs of pixels into bytes, the first pixel high. Pixels are below 16.
void PackPairs(const std::uint8_t* pixels, std::uint8_t* packed, int count) {
  int i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight pixels a step: byte k of (x << 4 | x >> 8) holds pixel k high and pixel k + 1
    // low, and the even bytes of it are the four packed bytes.
    for (; i + 4 <= count; i += 4) {
      std::uint64_t x;
      std::memcpy(&x, pixels + std::ptrdiff_t{2} * i, sizeof x);
      // Pixels 1 and 2 load as 0x0201; 0x2010 | 0x02 is 0x2012, and the mask keeps 0x12.
      x = (x << 4 | x >> 8) & 0x00FF00FF00FF00FFu;
      x = (x | x >> 8) & 0x0000FFFF0000FFFFu;
      const auto four = static_cast<std::uint32_t>(x | x >> 16);
      std::memcpy(packed + i, &four, sizeof four);
    }
  }
  for (; i < count; ++i)
    packed[i] = static_cast<std::uint8_t>(pixels[std::ptrdiff_t{2} * i] << 4 |
                                          pixels[std::ptrdiff_t{2} * i + 1]);
}

}  // namespace

// presenter_ is tested, not the parameter, which has been moved from by then; this needs
// presenter_ declared ahead of presentation_. Without a presenter the mode is forced to headless,
// so Start never calls through a null pointer.
Framebuffer::Framebuffer(const Vectors* vectors, std::string screenshot_dir,
                         std::unique_ptr<Presenter> presenter, Presentation presentation)
    : vectors_(vectors),
      screenshot_dir_(std::move(screenshot_dir)),
      presenter_(std::move(presenter)),
      presentation_(presenter_ ? presentation : Presentation::kHeadless),
      pixels_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0) {
  ResetState();
}

// Run by the constructor and by each successful Start, so drawing settings do not carry over from
// one session to the next. The screenshot count is not reset, and file numbers go on rising.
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
    // Only kWindow insists on a window; otherwise drawing goes on unseen. The return comes before
    // ResetState, so a failed start leaves the pixels and settings as they were.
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

// Pixels of colour 0 are shown in this palette entry by ToRgb; no pixel is rewritten.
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

Framebuffer::Box Framebuffer::Normalised(int x1, int y1, int x2, int y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Cuts the box to its visible part and moves it to screen coordinates; false when nothing is left,
// and the box is then of no use. With a clipping viewport from x 100 to 199, a box from -5 to 20
// is cut to 0 to 20 and becomes 100 to 120; without clipping it becomes 95 to 120.
bool Framebuffer::ToScreen(Box& box) const {
  const int vx = viewport_.x1, vy = viewport_.y1;
  int left = -vx, top = -vy, right = kScreenWidth - 1 - vx, bottom = kScreenHeight - 1 - vy;
  if (viewport_.clip) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, viewport_.x2 - vx);
    bottom = std::min(bottom, viewport_.y2 - vy);
  }
  box = {std::max(box.x1, left) + vx, std::max(box.y1, top) + vy, std::min(box.x2, right) + vx,
         std::min(box.y2, bottom) + vy};
  return box.x1 <= box.x2 && box.y1 <= box.y2;
}

void Framebuffer::Plot(int x, int y, int colour) {
  Box box{x, y, x, y};
  if (!ToScreen(box)) return;
  Row(box.y1)[box.x1] = static_cast<std::uint8_t>(colour);
  changed_ = true;
}

// Needs its corners in order: a reversed box counts as empty in ToScreen and draws nothing, which
// is why Bar and Line pass theirs through Normalised.
void Framebuffer::Fill(Box box, int colour) {
  if (!ToScreen(box)) return;
  for (int y = box.y1; y <= box.y2; ++y)
    std::fill(Row(y) + box.x1, Row(y) + box.x2 + 1, static_cast<std::uint8_t>(colour));
  changed_ = true;
}

void Framebuffer::Span(int x1, int x2, int y, int colour) {
  Fill({x1, y, x2, y}, colour);
}

void Framebuffer::Bar(int x1, int y1, int x2, int y2) {
  // Pattern 0 fills with the background index; every other pattern fills solid with the fill
  // colour.
  Fill(Normalised(x1, y1, x2, y2), fill_pattern_ == 0 ? background_ : fill_colour_);
}

void Framebuffer::Line(int x1, int y1, int x2, int y2) {
  // A level or upright line covers exactly its bounding box.
  if (x1 == x2 || y1 == y2) {
    Fill(Normalised(x1, y1, x2, y2), colour_);
    return;
  }
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int step_x = x1 < x2 ? 1 : -1, step_y = y1 < y2 ? 1 : -1;
  // Bresenham's method for all directions, dy being kept negative. From (0,0) to (4,2) the error
  // starts at 4 - 2 = 2 and the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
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
    // A zero height would divide 0 by 0; taking 0 instead gives one row of full width.
    const double t = ry == 0 ? 0.0 : static_cast<double>(r) / ry;
    half[r] = static_cast<int>(std::lround(rx * std::sqrt(std::max(0.0, 1.0 - t * t))));
  }
  const int fill = fill_pattern_ == 0 ? background_ : fill_colour_;
  for (int r = -ry; r <= ry; ++r) Span(x - half[std::abs(r)], x + half[std::abs(r)], y + r, fill);
  // The outline: on every row, from the row's edge inwards to where the next row out
  // reaches, so that the ring has no gaps.
  for (int r = -ry; r <= ry; ++r) {
    const int edge = half[std::abs(r)];
    // With both radii 5, half is 5, 5, 5, 4, 3, 0 and the spare last entry -1. Row 4 has edge 3
    // and its outer neighbour reaches 0, so columns 1 to 3 are outline on either side. On the last
    // row the -1 gives inner 0, which closes the ring at top and bottom.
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
    // The table starts at character 128 with 8 bytes each, so 130 is at offset 16. It is fetched
    // anew for each character; without one the upper half draws nothing.
    glyph = table ? table + std::ptrdiff_t{c - 128} * 8 : kBlank;
  }
  const int n = text_size_;
  Box cell{x, y, x + 8 * n - 1, y + 8 * n - 1};
  Box shown = cell;
  // ToScreen shrinks the box only where something is hidden, so equal sizes mean that the direct
  // writes below stay inside the rows.
  if (ToScreen(shown) && shown.x2 - shown.x1 == cell.x2 - cell.x1 &&
      shown.y2 - shown.y1 == cell.y2 - cell.y1) {
    // Wholly visible: straight into the rows, each set bit n pixels of n rows.
    const auto colour = static_cast<std::uint8_t>(colour_);
    for (int row = 0; row < 8; ++row) {
      const std::uint8_t bits = glyph[row];
      if (bits == 0) continue;
      for (int copy = 0; copy < n; ++copy) {
        std::uint8_t* out = Row(shown.y1 + row * n + copy) + shown.x1;
        // Only the set bits, the most significant the leftmost pixel.
        for (unsigned rest = bits; rest != 0; rest &= rest - 1) {
          // The loop clears the lowest set bit each time, so it runs from right to left: 0x01 has
          // no trailing zeros and gives column 7, 0x80 has 7 and gives column 0.
          const int column = 7 - std::countr_zero(rest);
          if (n == 1)
            out[column] = colour;  // the program's size: no call for one pixel
          else
            std::fill_n(out + std::ptrdiff_t{column} * n, n, colour);
        }
      }
    }
    changed_ = true;
    return;
  }
  // A cell that is cut, or off the screen, goes pixel by pixel so that Plot drops the hidden ones.
  // Clear bits are skipped here and above, so text leaves its background as it was.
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
      // A blank keeps the pen as it is and a semicolon lifts it: "0,0 4,0;2,2" is a line and then
      // a single dot.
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
      // The advance is summed in grid units and rounded once per character, as TextWidth rounds
      // its sum; adding rounded widths would drift from it.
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
  // GetImage fills exactly this many bytes, so the block must have them: 5 x 3 pixels take 4 + 3 *
  // 3 = 13.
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
  const std::uint32_t stride = RowBytes(width);
  // Cleared first because the loop writes only columns and rows on the screen; the rest, and the
  // unused nibble of an odd width, must read 0.
  std::memset(data, 0, stride * static_cast<std::size_t>(height));
  // The capture reads the screen itself, not the viewport: pixels off the screen read 0.
  const int left = viewport_.x1 + box.x1, top = viewport_.y1 + box.y1;
  const int first = std::max(0, -left), end = std::min(width, kScreenWidth - left);
  if (first >= end) return;  // wholly left or right of the screen
  for (int row = std::max(0, -top); row < std::min(height, kScreenHeight - top); ++row) {
    const std::uint8_t* in = Row(top + row);
    std::uint8_t* packed = data + std::size_t{stride} * row;
    // Column c is screen pixel left + c; two columns a byte, the even one high.
    int column = first;
    // An odd first column shares its byte with a column off the screen. With left = -3, column 3
    // goes to the low nibble of byte 1 and the pairs start at column 4.
    if (column % 2 != 0 && column < end) {
      packed[column / 2] = in[left + column];
      ++column;
    }
    const int pairs = (end - column) / 2;
    PackPairs(in + left + column, packed + column / 2, pairs);
    column += 2 * pairs;
    if (column < end) packed[column / 2] = static_cast<std::uint8_t>(in[left + column] << 4);
  }
}

void Framebuffer::PutImage(int x, int y, const void* block, int mode) {
  const auto* in = static_cast<const std::uint8_t*>(block);
  // Low byte first, as GetImage writes them. The sizes are taken as they stand, so the block must
  // hold the rows they call for; a zero width or height makes an empty box and draws nothing.
  const int width = in[0] | in[1] << 8, height = in[2] | in[3] << 8;
  const std::uint8_t* data = in + 4;
  Box box{x, y, x + width - 1, y + height - 1};
  if (!ToScreen(box)) return;
  const int left = viewport_.x1 + x, top = viewport_.y1 + y;  // the image's corner on the screen
  const bool copy = mode < 1 || mode > 4;                     // kCopyPut and unknown modes
  for (int sy = box.y1; sy <= box.y2; ++sy) {
    const std::uint8_t* packed = data + std::ptrdiff_t{sy - top} * RowBytes(width);
    std::uint8_t* out = Row(sy);
    // Column c of the image is screen pixel left + c; two columns a byte, the even one high.
    int column = box.x1 - left;
    // The box is cut but left is not, so hidden columns are passed over: with left = -3 and the
    // screen's edge at 0, drawing starts at column 3.
    const int last = box.x2 - left;
    if (copy) {
      if (column % 2 != 0) {
        out[left + column] = packed[column / 2] & 15;
        ++column;
      }
      std::uint8_t* pixel = out + left + column;
      for (const std::uint8_t* pair = packed + column / 2; column < last; column += 2, pixel += 2)
        std::memcpy(pixel, kUnpacked[*pair++].data(), 2);
      if (column == last) out[left + column] = packed[column / 2] >> 4;
      continue;
    }
    for (; column <= last; ++column) {
      const int value = column % 2 ? packed[column / 2] & 15 : packed[column / 2] >> 4;
      std::uint8_t& pixel = out[left + column];
      // XOR undoes itself: the same image put twice at one place restores the pixels. Mode 4
      // stores the inverse, 3 becoming 12, without regard to the pixel below.
      if (mode == 1) pixel = static_cast<std::uint8_t>(pixel ^ value);
      if (mode == 2) pixel = static_cast<std::uint8_t>(pixel | value);
      if (mode == 3) pixel = static_cast<std::uint8_t>(pixel & value);
      if (mode == 4) pixel = static_cast<std::uint8_t>(~value & 15);
    }
  }
  changed_ = true;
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
  // Events are served ahead of the changed_ and interval tests, so the presenter gets its turn on
  // each pump even when nothing was drawn; a true answer forces a new picture.
  if (presenter_->ServeEvents()) changed_ = true;
  if (!changed_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_present_ < kPresentInterval) return;  // the next pump shows it
  presenter_->Present(*this);
  last_present_ = now;
  changed_ = false;
}

// Presents without regard to changed_ or the interval, but restarts the interval, so the next
// picture from Pump does not follow too closely.
void Framebuffer::PresentNow() {
  if (!presenting_) return;
  presenter_->ServeEvents();
  presenter_->Present(*this);
  last_present_ = std::chrono::steady_clock::now();
  changed_ = false;
}

void Framebuffer::Screenshot() {
  if (screenshot_dir_.empty()) return;
  char name[32];
  // Counted before use, so the first file is screen-001.png, and a failed write uses up its number
  // too.
  std::snprintf(name, sizeof name, "/screen-%03d.png", ++screenshots_);
  std::vector<std::uint8_t> rgb;
  ToRgb(rgb);
  if (!WritePng(screenshot_dir_ + name, kScreenWidth, kScreenHeight, rgb)) {
    std::fprintf(stderr, "zarysek: cannot write the screenshot %s%s\n", screenshot_dir_.c_str(),
                 name);
  }
}

}  // namespace host
