/*
 * Checks the drawing primitives pixel by pixel: rectangles, bevels, fills, panels, shadowed text
 * and the glyph table behind the Polish letters. Drawing goes to the fixture's fake screen and is
 * read back, so corner colours, untouched interiors and the drawing colour left behind all count.
 * One case instead watches the calls to the fake mouse, to see the cursor hidden and shown around
 * drawing. The glyph cases read the table directly and need no screen.
 */
#include "ui/drawing.h"

#include <gtest/gtest.h>

#include "base/mazovia.h"
#include "screen_fixture.h"
#include "ui/glyphs.h"

namespace {

using uitest::ScreenTest;
using DrawingTest = ScreenTest;

TEST(Rect, MakeRectWHAddsWidthAndHeightAsTheyAre) {
  // The sums are taken without subtracting one: 10 + 50 = 60 and 20 + 20 = 40.
  const ui::Rect r = ui::MakeRectWH(10, 20, 50, 20);
  EXPECT_EQ(r.x1, 10);
  EXPECT_EQ(r.y1, 20);
  EXPECT_EQ(r.x2, 60);
  EXPECT_EQ(r.y2, 40);
  const ui::Rect same = ui::MakeRect(10, 20, 60, 40);
  EXPECT_EQ(same.x2, 60);
  EXPECT_EQ(same.y2, 40);
}

TEST_F(DrawingTest, BevelEndsTheCornersInColourB) {
  video().SetColour(9);
  // The top right and bottom left corners belong to a light and a dark edge at once. They must end
  // in the second colour, so the order in which the edges are drawn matters.
  ui::Bevel(ui::MakeRect(10, 10, 20, 15), 1, 2);
  EXPECT_EQ(host::session().Pixel(20, 15), 1);  // bottom right
  EXPECT_EQ(host::session().Pixel(15, 15), 1);  // bottom edge
  EXPECT_EQ(host::session().Pixel(20, 12), 1);  // right edge
  EXPECT_EQ(host::session().Pixel(10, 10), 2);  // top left
  EXPECT_EQ(host::session().Pixel(20, 10), 2);  // top right
  EXPECT_EQ(host::session().Pixel(10, 15), 2);  // bottom left
  EXPECT_EQ(host::session().Pixel(15, 10), 2);
  EXPECT_EQ(host::session().Pixel(10, 12), 2);
  EXPECT_EQ(host::session().Pixel(15, 12), 0);  // inside untouched
  // Bevel must put back the caller's drawing colour, 9, after using its own two.
  EXPECT_EQ(video().GetColour(), 9);
}

TEST_F(DrawingTest, OnePixelHighBevelEndsInColourB) {
  ui::Bevel(ui::MakeRect(30, 40, 60, 40), 1, 2);
  // Top and bottom edge fall on the same row here, so the second colour has to cover the first
  // along the whole line.
  for (int x = 30; x <= 60; ++x) EXPECT_EQ(host::session().Pixel(x, 40), 2) << x;
}

TEST_F(DrawingTest, FramesAndPanels) {
  ui::GroovedBox(ui::MakeRect(100, 100, 120, 110), 4, 0, 15);
  // The ring outside is sunken (light bottom right), the frame itself raised.
  EXPECT_EQ(host::session().Pixel(121, 111), 15);
  EXPECT_EQ(host::session().Pixel(99, 99), 0);
  EXPECT_EQ(host::session().Pixel(120, 110), 0);
  EXPECT_EQ(host::session().Pixel(100, 100), 15);
  EXPECT_EQ(host::session().Pixel(110, 105), 4);

  video().SetColour(3);
  ui::FillBox(ui::MakeRect(200, 200, 210, 210), 6);
  // The border one pixel wide is left alone: 200 and 210 keep colour 6, while 201..209 become 12.
  ui::FillInside(ui::MakeRect(200, 200, 210, 210), 12);
  EXPECT_EQ(host::session().Pixel(200, 200), 6);
  EXPECT_EQ(host::session().Pixel(210, 205), 6);
  EXPECT_EQ(host::session().Pixel(201, 201), 12);
  EXPECT_EQ(host::session().Pixel(209, 209), 12);
  EXPECT_EQ(video().GetColour(), 3);

  // Nothing lies inside a rectangle two pixels across: its border stays.
  ui::FillInside(ui::MakeRect(200, 200, 201, 210), 1);
  EXPECT_EQ(host::session().Pixel(200, 205), 6);
  // The 12 comes from the earlier FillInside; the narrow call must not have drawn over it with 1.
  EXPECT_EQ(host::session().Pixel(201, 205), 12);

  ui::SunkenPanel(ui::MakeRect(300, 300, 310, 310), 23, 0, 15);
  // 23 is 16 + 7, so 7 remains.
  EXPECT_EQ(host::session().Pixel(305, 305), 7);  // 23 keeps its low four bits
  EXPECT_EQ(host::session().Pixel(300, 300), 0);
  EXPECT_EQ(host::session().Pixel(310, 310), 15);
}

TEST_F(DrawingTest, ShadowTextIsBlackOnePixelDownRight) {
  const std::vector<int> empty = Pixels();
  video().SetColour(14);
  // An empty text must change neither a pixel nor the drawing colour, whereas a real one leaves
  // the colour at the text's own, 15.
  ui::DrawShadowText(50, 60, "");
  EXPECT_EQ(Pixels(), empty);
  EXPECT_EQ(video().GetColour(), 14);

  // A background of colour 1 makes the black shadow visible, which on the empty black screen could
  // not be told apart.
  ui::FillBox(ui::MakeRect(40, 50, 80, 80), 1);
  ui::DrawShadowTextIn(50, 60, base::String255(base::Mz("ś")), 15);
  EXPECT_EQ(video().GetColour(), 15);
  // The table starts at code 128 with 8 bytes per glyph, so 0x9E (158) begins at 30 * 8 = 240.
  const std::uint8_t* glyph = &ui::UpperGlyphTable[(0x9E - 128) * 8];
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      const bool lit = glyph[row] & (0x80 >> col);
      // A pixel is in shadow when its upper left neighbour is lit. Where both apply, the letter
      // wins over its shadow.
      const bool shadow = row > 0 && col > 0 && (glyph[row - 1] & (0x80 >> (col - 1)));
      EXPECT_EQ(host::session().Pixel(50 + col, 60 + row), lit ? 15 : shadow ? 0 : 1) << row << col;
    }
}

TEST_F(DrawingTest, EveryPrimitiveHidesTheCursorWhileDrawing) {
  ASSERT_TRUE(ui::Mouse.cursorShown);
  struct Row {
    const char* name;
    void (*draw)();
  };
  const Row rows[] = {
      {"DrawText", [] { ui::DrawText(0, 0, "x"); }},
      {"Bevel", [] { ui::Bevel(ui::MakeRect(0, 0, 9, 9), 0, 15); }},
      {"FillBox", [] { ui::FillBox(ui::MakeRect(0, 0, 9, 9), 3); }},
      {"FillInside", [] { ui::FillInside(ui::MakeRect(0, 0, 9, 9), 3); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    screen_.mouse->calls.clear();
    row.draw();
    // Exactly one hide followed by one show is expected, in that order.
    EXPECT_EQ(screen_.mouse->calls, (std::vector<int>{fakes::kMouseHide, fakes::kMouseShow}));
  }
  ui::MouseDisableCursor();
  screen_.mouse->calls.clear();
  ui::RaisedPanel(ui::MakeRect(0, 0, 9, 9), 3, 0, 15);
  EXPECT_TRUE(screen_.mouse->calls.empty());
}

TEST(Glyphs, TellingRows) {
  struct Row {
    std::uint8_t code;
    std::array<std::uint8_t, 8> rows;
  };
  // A glyph is eight rows from top to bottom, with the highest bit as the leftmost pixel.
  const Row table[] = {
      {0x86, {0x00, 0x00, 0x7C, 0x06, 0x7E, 0xC6, 0x7E, 0x0C}},
      {0x92, {0x38, 0x18, 0x1C, 0x18, 0x38, 0x18, 0x3C, 0x00}},
      {0x9C, {0xC0, 0xC0, 0xF0, 0xE0, 0xC0, 0xC0, 0xFE, 0x00}},
      {0x9E, {0x18, 0x30, 0x7C, 0xC0, 0x7C, 0x06, 0xFC, 0x00}},
      {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.code);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(ui::UpperGlyphTable[(row.code - 128) * 8 + i], row.rows[i]);
  }
}

TEST(Glyphs, EveryPolishLetterHasItsOwnGlyph) {
  const std::uint8_t letters[] = {0x86, 0x8D, 0x8F, 0x90, 0x91, 0x92, 0x95, 0x98, 0x9C,
                                  0x9E, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
  for (std::uint8_t a : letters) {
    const auto glyph_a = &ui::UpperGlyphTable[(a - 128) * 8];
    EXPECT_NE(std::vector<std::uint8_t>(glyph_a, glyph_a + 8), std::vector<std::uint8_t>(8, 0))
        << int(a);
    for (std::uint8_t b : letters) {
      // Skipping a >= b avoids comparing a letter with itself and takes each pair once: 18 letters
      // make 153 pairs.
      if (a >= b) continue;
      const auto glyph_b = &ui::UpperGlyphTable[(b - 128) * 8];
      EXPECT_FALSE(std::equal(glyph_a, glyph_a + 8, glyph_b)) << int(a) << " " << int(b);
    }
  }
}

}  // namespace
