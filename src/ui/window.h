// Windows over a saved background: the screen area a window covers is captured before
// it is drawn and parked in extended memory, in one piece or in four strips; closing
// the window puts the pixels, the viewport and the drawing colour back. Windows nest
// on a stack and are closed in reverse order.
#pragma once

#include <array>
#include <cstdint>

#include "base/short_string.h"
#include "host/video.h"
#include "ui/drawing.h"

namespace ui {

struct WindowRecord {
  host::Viewport savedViewport;            // active when the window opened
  std::int16_t areaLeft = 0;               // left x of the captured area
  std::array<std::int16_t, 5> stripTop{};  // strips 1 to 4; the fifth is bottom + 1
  // Bytes of each strip; stripSize[1] = 0 (no second strip) marks a capture in one piece.
  std::array<std::uint16_t, 4> stripSize{};
  // Conventional-memory blocks: held only while copying, or for as long as the window
  // is open when extended memory could not take the strip.
  std::array<void*, 4> stripBuffer{};
  std::array<std::uint16_t, 4> stripHandle{};  // extended-memory blocks
  std::int16_t savedColour = 0;
};

// Indexed from 1 like windowDepth; slot 0 stays unused.
inline constexpr int kMaxWindows = 15;
extern std::array<WindowRecord, kMaxWindows + 1> WindowStack;
extern std::int16_t windowDepth;  // open windows; the top one is WindowStack[windowDepth]

// Frame styles of OpenWindow.
inline constexpr std::uint8_t kFrameNone = 0;    // the client fill alone
inline constexpr std::uint8_t kFrameSunken = 1;  // 8-pixel raised frame, sunken ring round C
inline constexpr std::uint8_t kFrameThin = 2;    // one-pixel raised frame

// Opens a window whose client rectangle is (a, b, c, d) in screen pixels (grid 0) or
// column, row, width and height on the 100 x 100 cell grid (grid 1). An empty title
// means no title bar; any non-empty footer adds a strip for buttons below the frame.
// Afterwards the viewport is the client rectangle with clipping, the colour is 15 and
// the cursor is enabled.
void OpenWindow(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d,
                const base::String255& title, const base::String255& footer, std::uint8_t style,
                int title_colour, std::uint8_t grid);
// Restores the area under the top window, its viewport and colour, and pops it.
void CloseWindow();
void FullScreenViewport();
// The client rectangle of a grid placement, truncated toward zero.
Rect CellsToPixels(std::int16_t column, std::int16_t row, std::int16_t width, std::int16_t height);

}  // namespace ui
