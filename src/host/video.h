// The graphics library subset the program draws with: 640 x 480 in 16 colours,
// viewports with clipping, colours and the RGB palette, solid bars, lines, filled
// ellipses, text in the default 8 x 8 font and the small stroked font, image capture.
// Showing the picture and keeping screenshots are the session's (host/session.h).
//
// Coordinates are pixels relative to the current viewport; colour indices keep only
// their low four bits (23 draws as 7). The Linux implementation draws into a software
// framebuffer of 4-bit pixels and shows it in an SDL2 window or nowhere (headless).
//
// An implementation provides every call below with the graphics library's meanings:
// Start answers 0 or the library's negative error, clipping to the viewport is always
// on, an image block holds its width and height (16 bits each) and then its rows, two
// pixels a byte, in the ImageSize bytes, and drawing never waits for the picture to be
// shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// Results of Start, as the graphics library reports them.
inline constexpr int kGraphOk = 0;
inline constexpr int kGraphNotDetected = -2;

inline constexpr int kDefaultFont = 0;  // 8 x 8 bitmap font
inline constexpr int kSmallFont = 2;    // small stroked font
inline constexpr int kSolidFill = 1;
inline constexpr int kCopyPut = 0;

struct Viewport {
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool clip = true;
};

struct RgbColour {
  std::uint8_t r = 0, g = 0, b = 0;  // 0..255
};

class Video {
 public:
  virtual ~Video() = default;

  // Starting with adapter detection; the result is kGraphOk or a negative error.
  virtual int Start() = 0;
  virtual void Close() = 0;            // ends graphics, frees its memory
  virtual void RestoreTextMode() = 0;  // back to the text mode of before Start
  virtual bool Started() const = 0;

  virtual int MaxX() const = 0;  // 639
  virtual int MaxY() const = 0;  // 479

  virtual void SetViewport(const Viewport& viewport) = 0;
  virtual Viewport GetViewport() const = 0;
  virtual void SetColour(int colour) = 0;
  virtual int GetColour() const = 0;
  virtual void SetBackground(int colour) = 0;
  virtual void SetPaletteEntry(int index, RgbColour rgb) = 0;
  virtual RgbColour PaletteEntry(int index) const = 0;
  virtual void SetFillStyle(int pattern, int colour) = 0;

  // Drawing, in viewport coordinates, clipped to the viewport when clipping is on.
  virtual void Bar(int x1, int y1, int x2, int y2) = 0;  // fill, no outline
  virtual void Line(int x1, int y1, int x2, int y2) = 0;
  // Filled with the fill style, outlined in the current colour.
  virtual void FillEllipse(int x, int y, int x_radius, int y_radius) = 0;
  virtual void MoveTo(int x, int y) = 0;
  // Draws at the current position, left and top justified, and moves past the text.
  virtual void OutText(std::string_view mazovia) = 0;
  virtual void SetTextStyle(int font, int direction, int size) = 0;
  virtual int TextWidth(std::string_view mazovia) const = 0;
  virtual int TextHeight(std::string_view mazovia) const = 0;

  // Image capture: the size in bytes of a block for the rectangle, and get/put of it.
  virtual std::uint32_t ImageSize(int x1, int y1, int x2, int y2) const = 0;
  virtual void GetImage(int x1, int y1, int x2, int y2, void* block) = 0;
  virtual void PutImage(int x, int y, const void* block, int mode) = 0;
};

}  // namespace host
