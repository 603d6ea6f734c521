/*
 * Keeps open windows as a stack and puts back what each one covered. OpenWindow saves the colour,
 * the viewport and the pixels under the whole window in the record at the new depth, then draws
 * the frame and leaves the viewport on the client area. The pixels go strip by strip through a
 * conventional block into extended memory, and CloseWindow brings them back the same way. Windows
 * must close in the reverse order of opening, since a saved picture contains the windows below it.
 */
#include "ui/window.h"

#include <cmath>

#include "host/machine.h"
#include "runtime/exit.h"
#include "runtime/library_state.h"
#include "runtime/xms.h"
#include "ui/input.h"

namespace ui {

// One entry more than the limit, because the depth is raised before it is used as an index:
// records 1 to kMaxWindows are in use and 0 stays free.
std::array<WindowRecord, kMaxWindows + 1> WindowStack;
std::int16_t windowDepth = 0;

namespace {

// Above this many bytes (half a byte a pixel) the area goes in four strips, so that no
// strip needs more than about a quarter of it in conventional memory.
constexpr double kOnePieceLimit = 32768;

void SetViewport(const Rect& r) {
  host::video().SetViewport({r.x1, r.y1, r.x2, r.y2, true});
}

// Grabs one strip of rows top..bottom over left..right. The block goes to extended
// memory; when that cannot take it, it stays in conventional memory until the window
// closes, so that the picture still comes back.
void CaptureStrip(WindowRecord& w, int i, int left, int right, int top, int bottom, bool idle) {
  auto step = [idle] {
    if (idle) runtime::IdleHook();
  };
  step();
  // The size is kept in 16 bits. At half a byte a pixel, 640 by 480 pixels take 153600 bytes,
  // which would not fit; a quarter of that, 38400, does.
  w.stripSize[i] = static_cast<std::uint16_t>(host::video().ImageSize(left, top, right, bottom));
  step();
  w.stripBuffer[i] = host::dos().Allocate(w.stripSize[i]);
  if (!w.stripBuffer[i]) runtime::HeapError();  // the run-time's heap error ends the program
  step();
  host::video().GetImage(left, top, right, bottom, w.stripBuffer[i]);
  step();
  if (runtime::XmsAllocate(w.stripHandle[i], w.stripSize[i]) != runtime::kXmsOk) return;
  step();
  if (runtime::XmsCopyToXms(w.stripBuffer[i], w.stripHandle[i], 0, w.stripSize[i]) !=
      runtime::kXmsOk) {
    runtime::XmsFree(w.stripHandle[i]);
    return;
  }
  step();
  // Freed only after the copy has succeeded; up to here this block holds the only picture of the
  // strip.
  host::dos().Free(w.stripBuffer[i], w.stripSize[i]);
  w.stripBuffer[i] = nullptr;
}

void Capture(WindowRecord& w, int left, int right, int top, int bottom) {
  w.areaLeft = static_cast<std::int16_t>(left);
  w.stripTop[0] = static_cast<std::int16_t>(top);
  // A record is used again by each window at the same depth, so old pointers and handles must not
  // reach RestoreStrip.
  w.stripBuffer.fill(nullptr);
  w.stripHandle.fill(0);
  const double n = std::trunc((right - left + 1) * 0.5 * (bottom - top + 1));
  if (n <= kOnePieceLimit) {
    // A zero size for the second strip is the mark by which CloseWindow knows that there is only
    // one.
    w.stripSize[1] = 0;
    CaptureStrip(w, 0, left, right, top, bottom, false);
    return;
  }
  const int q = static_cast<int>((bottom - top) / 4.0);
  // The fifth entry is one row past the bottom, so each strip ends just above the next one's top.
  // For rows 0 to 199, q is 49 and the tops are 0, 50, 99, 148 and 200: strips of 50, 49, 49 and
  // 52 rows, without gap or overlap.
  w.stripTop = {I16(top), I16(top + q + 1), I16(top + 2 * q + 1), I16(top + 3 * q + 1),
                I16(bottom + 1)};
  for (int i = 0; i < 4; ++i)
    CaptureStrip(w, i, left, right, w.stripTop[i], w.stripTop[i + 1] - 1, true);
}

// Puts one strip back from extended memory or from the block it stayed in.
void RestoreStrip(WindowRecord& w, int i) {
  // A reference, so that clearing it clears the record's own pointer.
  void*& block = w.stripBuffer[i];
  if (w.stripHandle[i] != 0) {
    runtime::IdleHook();
    block = host::dos().Allocate(w.stripSize[i]);
    if (!block) runtime::HeapError();
    runtime::IdleHook();
    const bool copied =
        runtime::XmsCopyFromXms(w.stripHandle[i], 0, block, w.stripSize[i]) == runtime::kXmsOk;
    runtime::IdleHook();
    runtime::XmsFree(w.stripHandle[i]);
    if (!copied) {
      host::dos().Free(block, w.stripSize[i]);
      block = nullptr;  // never put back bytes that were not the picture
    }
  }
  // After a failed copy only this strip is left out; the others are still put back.
  if (!block) return;
  runtime::IdleHook();
  host::video().PutImage(w.areaLeft, w.stripTop[i], block, host::kCopyPut);
  runtime::IdleHook();
  host::dos().Free(block, w.stripSize[i]);
  block = nullptr;
}

void DrawTitle(const Rect& f, const base::String255& title, int title_colour) {
  // These 3 * StepY rows above the frame must match the top that OpenWindow captures. With StepY 8
  // and a frame at row 100, the bar takes rows 76 to 99.
  const Rect t = MakeRect(f.x1, static_cast<std::int16_t>(f.y1 - 3 * StepY), f.x2,
                          static_cast<std::int16_t>(f.y1 - 1));
  RaisedPanel(t, kWindowSurface, kBlack, kWhite);
  const auto m = static_cast<std::int16_t>(StepY * 0.5);
  GroovedBox(
      MakeRect(static_cast<std::int16_t>(f.x1 + 5 * StepX), static_cast<std::int16_t>(t.y1 + m),
               static_cast<std::int16_t>(f.x2 - 5 * StepX), static_cast<std::int16_t>(t.y2 - m)),
      title_colour, kBlack, kWhite);
  host::video().SetColour(kWhite);
  const int width = host::video().TextWidth(title.view());
  DrawShadowText(I16(f.x1 + (f.x2 - f.x1 - width) / 2.0), static_cast<std::int16_t>(t.y1 + StepY),
                 title);
}

Rect FrameOf(const Rect& c, std::uint8_t style) {
  if (style == kFrameSunken) return Grow(c, StepX, StepY);
  if (style == kFrameThin) return Grow(c, 1, 1);
  return c;
}

}  // namespace

void FullScreenViewport() {
  SetViewport(MakeRect(0, 0, static_cast<std::int16_t>(host::video().MaxX()),
                       static_cast<std::int16_t>(host::video().MaxY())));
}

Rect CellsToPixels(std::int16_t column, std::int16_t row, std::int16_t width, std::int16_t height) {
  const double cw = CellWidth;
  const double ch = CellHeight;
  // Cells count from 1, and the last pixel lies just before the next cell: with cells 8 wide,
  // column 1 and width 10 give x from 0 to 79.
  return MakeRect(I16((column - 1) * cw), I16((row - 1) * ch), I16((column + width - 1) * cw - 1.0),
                  I16((row + height - 1) * ch - 1.0));
}

void OpenWindow(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d,
                const base::String255& title, const base::String255& footer, std::uint8_t style,
                int title_colour, std::uint8_t grid) {
  if (windowDepth >= kMaxWindows) return;  // no room to keep what lies underneath
  ++windowDepth;
  // Before the capture, so that the cursor is neither saved into the picture nor drawn over.
  MouseDisableCursor();
  WindowRecord& w = WindowStack[windowDepth];
  host::Video& video = host::video();
  w.savedColour = static_cast<std::int16_t>(video.GetColour());
  w.savedViewport = video.GetViewport();
  FullScreenViewport();

  // With grid 1 the four numbers are column, row, width and height in cells; otherwise they are
  // the pixel corners x1, y1, x2, y2.
  const Rect client = grid == 1 ? CellsToPixels(a, b, c, d) : MakeRect(a, b, c, d);
  const Rect f = FrameOf(client, style);
  const int top = title.empty() ? f.y1 : f.y1 - 3 * StepY;
  // Only whether the footer is empty matters here: its strip is drawn blank, and the caller puts
  // the button on it.
  const int bottom = footer.empty() ? f.y2 : f.y2 + 4 * StepY;
  Capture(w, f.x1, f.x2, top, bottom);

  if (!title.empty()) DrawTitle(f, title, title_colour);
  if (style == kFrameSunken) {
    RaisedPanel(f, kWindowSurface, kBlack, kWhite);
    SunkenFrame(Grow(client, 3, 3), kBlack, kWhite);
  } else if (style == kFrameThin) {
    RaisedPanel(f, kWindowSurface, kBlack, kWhite);
  }
  if (!footer.empty())
    RaisedPanel(MakeRect(f.x1, static_cast<std::int16_t>(f.y2 + 1), f.x2,
                         static_cast<std::int16_t>(f.y2 + 4 * StepY)),
                kWindowSurface, kBlack, kWhite);
  FillBox(client, kWindowSurface);
  SetViewport(client);
  video.SetColour(kWhite);
  MouseEnableCursor();
}

void CloseWindow() {
  if (windowDepth <= 0) return;
  // The strips were saved in screen coordinates, so the window's own viewport has to go first.
  FullScreenViewport();
  runtime::IdleHook();
  // Hidden but not disabled, so the MouseShowCursor below brings the cursor back only if showing
  // is still allowed.
  MouseHideCursor();
  WindowRecord& w = WindowStack[windowDepth];
  const int strips = w.stripSize[1] != 0 ? 4 : 1;
  for (int i = 0; i < strips; ++i) RestoreStrip(w, i);
  runtime::IdleHook();
  host::Viewport viewport = w.savedViewport;
  viewport.clip = true;
  host::video().SetViewport(viewport);
  runtime::IdleHook();
  host::video().SetColour(w.savedColour);
  runtime::IdleHook();
  MouseShowCursor();
  runtime::IdleHook();
  --windowDepth;
}

}  // namespace ui
