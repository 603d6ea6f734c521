/*
 * Tests the window stack: cell coordinates become pixels, OpenWindow saves the picture underneath
 * in one piece or four strips, and CloseWindow puts back picture, viewport and colour. A saved
 * strip sits in extended memory or, failing that, in a heap block. Windows close in reverse order
 * of opening, as each restores what it covered. ui::windowDepth is 0 with none open, and the first
 * window uses WindowStack[1].
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace {

using uitest::ScreenTest;

TEST(CellsToPixels, TruncatesTheSinglePrecisionCells) {
  // No screen is started for this test, so it sets the cell size itself: 6.4 by 4.8 pixels.
  ui::CellWidth = 640 / 100.0f;
  ui::CellHeight = 480 / 100.0f;
  struct Row {
    std::int16_t column, row, width, height;
    ui::Rect expected;
  };
  // For column 30 and width 41, the left edge is 29 * 6.4 = 185.6, cut to 185. The right edge is
  // 70 * 6.4 = 448, less one because it is inclusive, so 447.
  const Row rows[] = {
      {30, 40, 41, 11, {185, 187, 447, 239}},
      {1, 1, 1, 1, {0, 0, 5, 3}},
      {29, 46, 41, 7, {179, 216, 440, 248}},   // the abort question's client area
      {23, 45, 53, 10, {140, 211, 479, 258}},  // the progress window's
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.column);
    const ui::Rect got = ui::CellsToPixels(r.column, r.row, r.width, r.height);
    EXPECT_EQ(got.x1, r.expected.x1);
    EXPECT_EQ(got.y1, r.expected.y1);
    EXPECT_EQ(got.x2, r.expected.x2);
    EXPECT_EQ(got.y2, r.expected.y2);
  }
}

class WindowTest : public ScreenTest {
 protected:
  // A background where every pixel tells its place.
  void DrawBackground() {
    for (int y = 0; y < 480; y += 3)
      for (int x = 0; x < 640; x += 5) {
        // Adjoining blocks differ in colour, so a picture restored a block too far to the side or
        // down does not match.
        video().SetFillStyle(host::kSolidFill, (x / 5 + y / 3) % 16);
        video().Bar(x, y, x + 4, y + 2);
      }
    // Set after the bars so that they cover the whole screen. These values and colour 12 are what
    // ExpectRestored looks for later.
    video().SetViewport({20, 30, 600, 400, true});
    video().SetColour(12);
  }
  void ExpectViewport(int x1, int y1, int x2, int y2) {
    const host::Viewport v = video().GetViewport();
    EXPECT_EQ(v.x1, x1);
    EXPECT_EQ(v.y1, y1);
    EXPECT_EQ(v.x2, x2);
    EXPECT_EQ(v.y2, y2);
    EXPECT_TRUE(v.clip);
  }
  // A test has to store the free heap in heap_ and call DrawBackground() before opening a window,
  // or these comparisons have nothing valid to compare with.
  void ExpectRestored(const std::vector<int>& before) {
    EXPECT_EQ(Pixels(), before);
    ExpectViewport(20, 30, 600, 400);
    EXPECT_EQ(video().GetColour(), 12);
    EXPECT_EQ(ui::windowDepth, 0);
    EXPECT_EQ(fake_.dos().mem_avail, heap_);  // no block left behind
  }
  void OpenDialog() { ui::OpenWindow(29, 46, 41, 7, " Decyzja: ", " ", ui::kFrameThin, 1, 1); }
  std::uint64_t heap_ = 0;
};

TEST_F(WindowTest, OpenSetsTheClientViewportAndDrawsTheFrame) {
  DrawBackground();
  OpenDialog();
  ExpectViewport(179, 216, 440, 248);
  EXPECT_EQ(video().GetColour(), 15);
  EXPECT_TRUE(ui::Mouse.cursorEnabled && ui::Mouse.cursorShown);
  EXPECT_EQ(host::session().Pixel(300, 230), 7);   // client in colour 23
  // The frame starts one pixel outside the client area: 179 - 1 = 178 and 216 - 1 = 215.
  EXPECT_EQ(host::session().Pixel(178, 215), 15);  // frame, light top left
  EXPECT_EQ(host::session().Pixel(441, 249), 0);   // dark bottom right
  EXPECT_EQ(host::session().Pixel(178, 191), 15);  // title bar top, 24 rows above the frame
  EXPECT_EQ(host::session().Pixel(300, 196), 1);   // inner title face
  EXPECT_EQ(host::session().Pixel(441, 281), 0);   // footer strip bottom, 32 rows below
  ui::CloseWindow();
}

TEST_F(WindowTest, StripSplit) {
  struct Row {
    const char* name;
    ui::Rect client;
    std::array<std::int16_t, 5> tops;  // only the first counts for one piece
    int pieces;
  };
  // The limit is on bytes at half a byte per pixel: 256 x 256 gives 32768 and stays whole, one
  // more row gives 32896 and is split. For 480 rows, 479 / 4 is 119, so the tops are 1 + 119, 1 +
  // 238 and 1 + 357; the last entry is one past the bottom row.
  const Row rows[] = {
      {"full screen", {0, 0, 639, 479}, {0, 120, 239, 358, 480}, 4},
      {"300 x 150", {100, 100, 399, 249}, {100}, 1},
      {"exactly 32768", {0, 0, 255, 255}, {0}, 1},
      {"one row more", {0, 0, 255, 256}, {0, 65, 129, 193, 257}, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    screen_.xms->allocated_kilobytes.clear();
    const ui::Rect& c = row.client;
    // These four numbers are pixel corners, unlike the cells that OpenDialog() passes.
    ui::OpenWindow(c.x1, c.y1, c.x2, c.y2, "", "", ui::kFrameNone, 0, 0);
    const ui::WindowRecord& w = ui::WindowStack[1];
    EXPECT_EQ(w.areaLeft, c.x1);
    EXPECT_EQ(screen_.xms->allocated_kilobytes.size(), static_cast<std::size_t>(row.pieces));
    if (row.pieces == 1) {
      // A zero second size is what marks a picture saved in one piece.
      EXPECT_EQ(w.stripSize[1], 0);
      EXPECT_EQ(w.stripTop[0], row.tops[0]);
    } else {
      EXPECT_EQ(w.stripTop, row.tops);
      const int width = c.x2 - c.x1 + 1;
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.stripSize[i],
                  video().ImageSize(0, w.stripTop[i], width - 1, w.stripTop[i + 1] - 1));
    }
    ui::CloseWindow();
  }
}

TEST_F(WindowTest, ClosingRestoresPictureViewportAndColour) {
  struct Row {
    const char* name;
    fakes::ScreenFakesOptions options;
    std::uint8_t fail_allocate;
    std::uint8_t fail_move;
  };
  const Row rows[] = {
      {"extended memory", {}, 0, 0},
      {"no driver", {.xms = false}, 0, 0},
      {"allocation fails", {}, host::kXmsOutOfMemory, 0},
      {"copy fails", {}, 0, host::kXmsInvalidLength},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Start(row.options);
    // Read after Start(), which installs new fakes, and before a window takes memory.
    heap_ = fake_.dos().mem_avail;
    DrawBackground();
    const std::vector<int> before = Pixels();
    if (screen_.xms) {
      screen_.xms->fail_next_allocate = row.fail_allocate;
      screen_.xms->fail_next_move = row.fail_move;
    }
    ui::OpenWindow(30, 40, 41, 11, " Stan pracy: ", "Przerwij", ui::kFrameSunken, 2,
                   1);                                             // one piece
    // Covering the full screen forces the four-strip path, and closing it must bring back the
    // first window as well as the background.
    ui::OpenWindow(0, 0, 639, 479, "", "", ui::kFrameNone, 0, 0);  // four strips over it
    EXPECT_EQ(host::session().Pixel(0, 0), 7);
    ui::CloseWindow();
    EXPECT_EQ(video().GetViewport().x1, 185);  // the first window's client again
    EXPECT_EQ(video().GetColour(), 15);
    ui::CloseWindow();
    ExpectRestored(before);
    if (screen_.xms) {
      EXPECT_EQ(screen_.xms->BlockCount(), 0u);
    }
  }
}

TEST_F(WindowTest, AStripStaysInConventionalMemoryOnlyWithoutExtendedMemory) {
  heap_ = fake_.dos().mem_avail;
  OpenDialog();
  EXPECT_EQ(fake_.dos().mem_avail, heap_);
  // The strip has either a handle or a buffer, not both; the second half of the test checks the
  // reverse case.
  EXPECT_NE(ui::WindowStack[1].stripHandle[0], 0);
  EXPECT_EQ(ui::WindowStack[1].stripBuffer[0], nullptr);
  ui::CloseWindow();

  screen_.xms->fail_next_allocate = host::kXmsOutOfMemory;
  OpenDialog();
  EXPECT_EQ(ui::WindowStack[1].stripHandle[0], 0);
  EXPECT_NE(ui::WindowStack[1].stripBuffer[0], nullptr);
  EXPECT_LT(fake_.dos().mem_avail, heap_);
  ui::CloseWindow();
  EXPECT_EQ(fake_.dos().mem_avail, heap_);
}

TEST_F(WindowTest, AHeapBlockThatCannotBeHadIsTheRunTimesHeapError) {
  // Extended memory is present here, so the failure shows that opening needs a heap block even
  // when the strip does not stay there.
  fake_.dos().max_avail = 100;  // far below one strip of the dialog's area
  try {
    OpenDialog();
    FAIL() << "the window opened without its heap block";
  } catch (const host::ProcessExit& end) {
    // The exit code is 0, so the error can be told only from the console line checked below.
    EXPECT_EQ(end.code, 0);
  }
  ASSERT_FALSE(fake_.console().lines.empty());
  EXPECT_EQ(fake_.console().lines.back(), "Runtime error 203");
  // The exit left OpenWindow before it finished, so the shared depth is reset by hand instead of
  // closing a half-opened window.
  ui::windowDepth = 0;
}

TEST_F(WindowTest, CloseWithNothingOpenDoesNothing) {
  const std::vector<int> before = Pixels();
  ui::CloseWindow();
  EXPECT_EQ(ui::windowDepth, 0);
  EXPECT_EQ(Pixels(), before);
}

}  // namespace
