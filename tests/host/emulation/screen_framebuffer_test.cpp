/*
 * Draws through the framebuffer's own calls and checks the result by reading pixels back. The
 * early tests fix one rule each with hand-counted numbers: clipping, line ends, colour masking,
 * text, image blocks, ellipses and palette. The last test sends the same random operations to the
 * framebuffer and to a slow model that plots one pixel at a time, then compares the two screens.
 * Pixels hold colour indices, and RGB values appear only when a picture is converted.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "fakes/fake_screen.h"
#include "host/emulation/font8x8.h"
#include "host/emulation/framebuffer.h"

namespace {

using host::Framebuffer;

// Bounds start inside out, so the first inked pixel sets all four. On an empty screen they stay
// 9999 and -1 with a count of 0.
struct Ink {
  int count = 0;
  int x1 = 9999, y1 = 9999, x2 = -1, y2 = -1;
};

// Every pixel of the screen that is not 0, and where they lie.
Ink InkOf(const Framebuffer& screen) {
  Ink ink;
  for (int y = 0; y < host::kScreenHeight; ++y) {
    for (int x = 0; x < host::kScreenWidth; ++x) {
      if (screen.Pixel(x, y) == 0) continue;
      ++ink.count;
      ink.x1 = std::min(ink.x1, x);
      ink.y1 = std::min(ink.y1, y);
      ink.x2 = std::max(ink.x2, x);
      ink.y2 = std::max(ink.y2, y);
    }
  }
  return ink;
}

// GoogleTest builds a new fixture for each test, so no drawing carries over. The vectors are
// declared before the screen because members are built in that order and the screen is given their
// address; they are also destroyed after it.
class FramebufferTest : public ::testing::Test {
 protected:
  FramebufferTest() { screen.Start(); }
  fakes::FakeVectors vectors;
  Framebuffer screen{&vectors};
};

TEST_F(FramebufferTest, BarsAreViewportRelativeAndClipped) {
  // The corners are inclusive: 100 to 199 gives 100 columns, numbered 0 to 99 inside the viewport.
  screen.SetViewport({100, 50, 199, 149, true});
  screen.SetFillStyle(host::kSolidFill, 4);
  screen.Bar(-10, -10, 10, 10);  // only the part inside the viewport shows
  screen.Bar(95, 95, 300, 300);
  // The first bar keeps 0 to 10, 11 pixels a side, and the second keeps 95 to 99, 5 a side: 121 +
  // 25 = 146.
  EXPECT_EQ(InkOf(screen).count, 11 * 11 + 5 * 5);
  EXPECT_EQ(screen.Pixel(100, 50), 4);
  EXPECT_EQ(screen.Pixel(110, 60), 4);
  EXPECT_EQ(screen.Pixel(111, 60), 0);
  EXPECT_EQ(screen.Pixel(99, 50), 0);
  EXPECT_EQ(screen.Pixel(199, 149), 4);
  EXPECT_EQ(screen.Pixel(200, 149), 0);

  screen.SetViewport({100, 50, 199, 149, false});
  // Viewport x -3 to -1 becomes screen x 97 to 99, on row 50.
  screen.Bar(-3, 0, -1, 0);  // clipping off: left of the viewport, still on screen
  EXPECT_EQ(screen.Pixel(97, 50), 4);
  EXPECT_EQ(screen.Pixel(99, 50), 4);
  // With the corner at (100, 50) this spans screen x -100 to -50 and y -150 to -100, so the
  // screen's own edges must still stop it.
  screen.Bar(-200, -200, -150, -150);  // off the screen: nothing, no crash
  EXPECT_EQ(screen.Pixel(0, 0), 0);
}

TEST_F(FramebufferTest, LinesIncludeBothEndPoints) {
  struct Row {
    const char* name;
    int x1, y1, x2, y2, pixels;
  };
  // A line has one pixel for each step along its longer axis, plus one. "steep back" moves 3
  // across and 10 down, giving 11; "shallow back" moves 20 across and 4 down, giving 21.
  const Row rows[] = {
      {"point", 5, 5, 5, 5, 1},           {"horizontal", 10, 3, 20, 3, 11},
      {"vertical up", 7, 30, 7, 20, 11},  {"diagonal", 0, 0, 9, 9, 10},
      {"steep back", 40, 40, 37, 50, 11}, {"shallow back", 60, 10, 40, 14, 21},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own screen, since the ink count covers the whole picture and would add up
    // over the rows.
    Framebuffer fresh(nullptr);
    fresh.SetColour(9);
    fresh.Line(row.x1, row.y1, row.x2, row.y2);
    EXPECT_EQ(fresh.Pixel(row.x1, row.y1), 9);
    EXPECT_EQ(fresh.Pixel(row.x2, row.y2), 9);
    EXPECT_EQ(InkOf(fresh).count, row.pixels);
  }
}

TEST_F(FramebufferTest, ColourIndicesKeepTheirLowFourBits) {
  // 23 is 16 + 7, so the low four bits leave 7. The outline colour and the fill colour are set by
  // separate calls, and both are checked.
  screen.SetColour(23);
  EXPECT_EQ(screen.GetColour(), 7);
  screen.Line(0, 0, 3, 0);
  screen.SetFillStyle(host::kSolidFill, 23);
  screen.Bar(0, 1, 3, 1);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(screen.Pixel(x, 0), 7);
    EXPECT_EQ(screen.Pixel(x, 1), 7);
  }
}

TEST_F(FramebufferTest, DefaultFontAdvancesEightPixelsAndReadsTheVectorForTheUpperHalf) {
  std::array<std::uint8_t, 1024> upper{};
  // The table starts at character 128 with 8 bytes a glyph, so 0x86 takes bytes 48 to 55. In 0x81
  // the highest and lowest bits are set, which are columns 0 and 7.
  for (int row = 0; row < 8; ++row) upper[(0x86 - 128) * 8 + row] = 0x81;  // two columns
  // The table is set after the framebuffer was built and started, so it has to be looked up later
  // through the vectors, not remembered from construction.
  vectors.table = upper.data();
  screen.SetViewport({10, 20, 639, 479, true});
  screen.SetColour(15);
  EXPECT_EQ(screen.TextWidth("A\x86 "), 24);
  EXPECT_EQ(screen.TextHeight("A"), 8);
  screen.MoveTo(0, 0);
  screen.OutText("A");
  screen.OutText("\x86");  // continues at the moved position
  // The expected shape comes from the font itself, so the loop checks placement and bit order: the
  // highest bit is the leftmost column.
  const std::uint8_t* a = host::LowerGlyph('A');
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
      EXPECT_EQ(screen.Pixel(10 + column, 20 + row), (a[row] & (0x80 >> column)) ? 15 : 0);
      EXPECT_EQ(screen.Pixel(18 + column, 20 + row), column == 0 || column == 7 ? 15 : 0);
    }
  }
  vectors.table = nullptr;  // no table: the upper half draws nothing
  screen.MoveTo(0, 100);
  screen.OutText("\x86");
  // Row 27 is the last row of the first text, 20 + 7. Anything drawn by the last call would lie at
  // rows 120 to 127 and raise this bound.
  EXPECT_EQ(InkOf(screen).y2, 27);
}

TEST_F(FramebufferTest, ImageRoundTripAndSize) {
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      // The values run to 6 + 4 * 7 = 34, so they pass 15 and wrap; the check at the end masks
      // with 15 for the same reason.
      screen.SetColour(x + y * 7);
      screen.Line(20 + x, 30 + y, 20 + x, 30 + y);
    }
  }
  const std::uint32_t size = screen.ImageSize(20, 30, 26, 34);
  // A 4-byte header, then 5 rows of 7 pixels at two to a byte, rounded up to 4 bytes: 24 in all.
  EXPECT_EQ(size, 4u + 4u * 5u);  // odd width: a half byte of padding per row
  EXPECT_EQ(screen.ImageSize(26, 34, 20, 30), size);
  EXPECT_EQ(screen.ImageSize(0, 0, 639, 479), 4u + 320u * 480u);
  std::vector<std::uint8_t> block(size);
  screen.GetImage(20, 30, 26, 34, block.data());
  screen.SetViewport({300, 200, 400, 300, true});
  // The viewport spans screen x 300 to 400. Column 0 lands at 397 and column 3 at 400, so columns
  // 4 to 6 fall outside.
  screen.PutImage(97, 0, block.data(), host::kCopyPut);  // the right three columns clip
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(screen.Pixel(397 + x, 200 + y), x < 4 ? (x + y * 7) & 15 : 0);
    }
  }
}

TEST_F(FramebufferTest, FilledEllipseIsOutlinedInTheCurrentColour) {
  screen.SetColour(15);
  screen.SetFillStyle(host::kSolidFill, 1);
  screen.FillEllipse(100, 100, 12, 12);
  EXPECT_EQ(screen.Pixel(100, 100), 1);
  // Centre 100 and radius 12 put the outermost pixels at 88 and 112, and they belong to the
  // outline, not to the fill.
  for (auto [x, y] : {std::pair{88, 100}, {112, 100}, {100, 88}, {100, 112}}) {
    EXPECT_EQ(screen.Pixel(x, y), 15);
  }
  EXPECT_EQ(screen.Pixel(113, 100), 0);
  EXPECT_EQ(screen.Pixel(100, 113), 0);
  const Ink ink = InkOf(screen);
  EXPECT_EQ(ink.x1, 88);
  EXPECT_EQ(ink.x2, 112);
  // Closed ring: walking in from either side, every row meets the outline first.
  for (int y = 88; y <= 112; ++y) {
    // The fill is colour 1, so a gap at the edge of a row would make the walk stop on a 1 instead
    // of a 15.
    int left = 0;
    while (screen.Pixel(left, y) == 0) ++left;
    int right = 639;
    while (screen.Pixel(right, y) == 0) --right;
    EXPECT_EQ(screen.Pixel(left, y), 15) << y;
    EXPECT_EQ(screen.Pixel(right, y), 15) << y;
  }
}

TEST_F(FramebufferTest, IconLettersFitTheirDiscs) {
  // Where the dialogs draw them: client coordinates, four times for a bold look.
  struct Row {
    const char* letter;
    int x, y;
  };
  const Row rows[] = {{"?", 14, 2}, {"!", 17, 4}, {"i", 16, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.letter);
    Framebuffer icon(nullptr);
    icon.SetColour(15);
    icon.SetTextStyle(host::kSmallFont, 0, 7);
    // Four copies, each shifted by 0 or 1 pixel across and down, thicken the strokes and make the
    // letter one pixel wider and taller.
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx) {
        icon.MoveTo(row.x + dx, row.y + dy);
        icon.OutText(row.letter);
      }
    }
    const Ink ink = InkOf(icon);
    // An empty picture would pass the four bounds below, with its minimums at 9999 and its
    // maximums at -1, so ink is demanded first.
    EXPECT_GT(ink.count, 20);
    // Inside the disc of radius 12 at (18, 16), roughly centred on it.
    EXPECT_GE(ink.x1, 8);
    EXPECT_LE(ink.x2, 28);
    EXPECT_GE(ink.y1, 5);
    EXPECT_LE(ink.y2, 27);
    EXPECT_NEAR((ink.x1 + ink.x2) / 2.0, 18.5, 2.0);
    EXPECT_GE(ink.y2 - ink.y1, 14);  // a tall letter, not a dot
  }
}

TEST_F(FramebufferTest, StrokedTextMeasuresAtItsSize) {
  screen.SetTextStyle(host::kSmallFont, 0, 7);
  EXPECT_EQ(screen.TextHeight("?"), 27);
  // The stroked font is proportional, while the default font gives each character 8 pixels at size
  // 1, hence 16 for two letters.
  EXPECT_GT(screen.TextWidth("MW"), screen.TextWidth("il"));
  screen.SetTextStyle(host::kDefaultFont, 0, 1);
  EXPECT_EQ(screen.TextWidth("MW"), 16);
}

TEST_F(FramebufferTest, PaletteAndBackgroundReachTheRgbPicture) {
  screen.SetFillStyle(host::kSolidFill, 5);
  screen.Bar(0, 0, 0, 0);
  std::vector<std::uint8_t> rgb;
  screen.ToRgb(rgb);
  ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
  EXPECT_EQ((std::array{rgb[0], rgb[1], rgb[2]}), (std::array<std::uint8_t, 3>{170, 0, 170}));
  // The pixel is not drawn again. It holds index 5, so changing the palette entry alone must
  // change its colour in the next picture.
  screen.SetPaletteEntry(5, {162, 162, 162});
  screen.SetPaletteEntry(1, {1, 2, 3});
  screen.SetBackground(1);  // colour 0 shows as entry 1
  screen.ToRgb(rgb);
  EXPECT_EQ((std::array{rgb[0], rgb[1], rgb[2]}), (std::array<std::uint8_t, 3>{162, 162, 162}));
  // Bytes 3 to 5 are pixel (1, 0), which was never drawn and still holds index 0.
  EXPECT_EQ((std::array{rgb[3], rgb[4], rgb[5]}), (std::array<std::uint8_t, 3>{1, 2, 3}));
}

// The drawing model one pixel at a time: a pixel at viewport (x, y) lands at the
// viewport's corner plus (x, y) when clipping lets it and the screen has it; captures
// read screen pixels (0 off the screen). The framebuffer fills whole rows at once and
// must give the same picture and the same blocks.
class PixelModel {
 public:
  void SetViewport(const host::Viewport& v) { viewport_ = v; }
  void Plot(int x, int y, int colour) {
    // The limits are the viewport's width and height less one. If the corners are reversed a limit
    // is negative, so with clipping on nothing is drawn: x1 300 and x2 200 give -100, and each x
    // from 0 up exceeds it.
    if (viewport_.clip &&
        (x < 0 || y < 0 || x > viewport_.x2 - viewport_.x1 || y > viewport_.y2 - viewport_.y1))
      return;
    const int sx = viewport_.x1 + x, sy = viewport_.y1 + y;
    // Applied with clipping on or off, because a viewport may itself lie partly off the screen and
    // the array has no room beyond it.
    if (sx < 0 || sy < 0 || sx >= host::kScreenWidth || sy >= host::kScreenHeight) return;
    pixels_[sy * host::kScreenWidth + sx] = static_cast<std::uint8_t>(colour);
  }
  int Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= host::kScreenWidth || y >= host::kScreenHeight) return 0;
    return pixels_[y * host::kScreenWidth + x];
  }
  void Bar(int x1, int y1, int x2, int y2, int colour) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
      for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) Plot(x, y, colour);
  }
  // Level and upright lines only: the others keep their one-pixel path in both.
  void StraightLine(int x1, int y1, int x2, int y2, int colour) { Bar(x1, y1, x2, y2, colour); }
  // Corners may come in either order. The block is width and height, low byte first, then rows of
  // packed pixels with the even column in the high half of its byte. Clipping plays no part:
  // pixels outside the viewport are read as well.
  std::vector<std::uint8_t> GetImage(int x1, int y1, int x2, int y2) const {
    const int left = std::min(x1, x2), top = std::min(y1, y2);
    const int width = std::abs(x2 - x1) + 1, height = std::abs(y2 - y1) + 1;
    const int stride = (width + 1) / 2;
    std::vector<std::uint8_t> block(4 + static_cast<std::size_t>(stride) * height, 0);
    block[0] = static_cast<std::uint8_t>(width);
    block[1] = static_cast<std::uint8_t>(width >> 8);
    block[2] = static_cast<std::uint8_t>(height);
    block[3] = static_cast<std::uint8_t>(height >> 8);
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column) {
        const int v = Pixel(viewport_.x1 + left + column, viewport_.y1 + top + row);
        // The OR joins two pixels in one byte and relies on the block starting as zeros. An odd
        // width leaves the last low half 0.
        block[4 + row * stride + column / 2] |= static_cast<std::uint8_t>(column % 2 ? v : v << 4);
      }
    return block;
  }
  // The 8 x 8 font at size n, each set bit an n x n square.
  void Text(int x, int y, const std::string& text, int n, const std::uint8_t* upper, int colour) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Where char is signed, codes from 128 up would be negative and pick the wrong half of the
      // font.
      const auto c = static_cast<std::uint8_t>(text[i]);
      const std::uint8_t* glyph = c < 128 ? host::LowerGlyph(c) : upper + (c - 128) * 8;
      // Dividing by n maps n rows or columns onto one glyph bit. At n = 3, rows 0 to 2 read glyph
      // row 0 and rows 21 to 23 read row 7.
      for (int row = 0; row < 8 * n; ++row)
        for (int column = 0; column < 8 * n; ++column)
          if (glyph[row / n] & (0x80 >> (column / n)))
            Plot(x + static_cast<int>(i) * 8 * n + column, y + row, colour);
    }
  }
  void PutImage(int x, int y, const std::vector<std::uint8_t>& block, int mode) {
    const int width = block[0] | block[1] << 8, height = block[2] | block[3] << 8;
    const int stride = (width + 1) / 2;
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column) {
        const std::uint8_t packed = block[4 + row * stride + column / 2];
        const int value = column % 2 ? packed & 15 : packed >> 4;
        // Read from the screen even where Plot will reject the result. Each target pixel is
        // visited once, so earlier plots of this image do not affect it.
        const int old = Pixel(viewport_.x1 + x + column, viewport_.y1 + y + row);
        // Modes other than 1 to 4 keep the plain value, which covers 0 and also the 5 that the
        // random test passes. Mode 4 inverts four bits, so 5 becomes 10.
        int result = value;
        if (mode == 1) result = old ^ value;
        if (mode == 2) result = old | value;
        if (mode == 3) result = old & value;
        if (mode == 4) result = ~value & 15;
        Plot(x + column, y + row, result);
      }
  }

 private:
  // Must equal the framebuffer's viewport after Start(), since the random steps may draw before
  // they first set one.
  host::Viewport viewport_{0, 0, 639, 479, true};
  std::vector<std::uint8_t> pixels_ =
      std::vector<std::uint8_t>(host::kScreenWidth * host::kScreenHeight, 0);
};

TEST_F(FramebufferTest, RowFillsAndImagesMatchThePixelModel) {
  // A fixed seed repeats the same steps with a given standard library, so a failing step number
  // can be run again.
  std::mt19937 random(1234);
  auto between = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  // Coordinates reach well past the screen and the viewport on every side.
  auto coordinate = [&] { return between(-120, 760); };
  PixelModel model;
  std::vector<std::vector<std::uint8_t>> blocks;
  std::array<std::uint8_t, 1024> upper{};
  for (auto& byte : upper) byte = static_cast<std::uint8_t>(between(0, 255));
  vectors.table = upper.data();
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int colour = between(0, 15);
    // Draws of 5 and 6 both reach the default case, so two steps in seven on average put an image.
    switch (between(0, 6)) {
      case 0: {  // corners in any order; some viewports lie partly off the screen
        // Clipping is on for three values out of four. Braced values are evaluated left to right,
        // which keeps the random sequence in a fixed order.
        const host::Viewport v{static_cast<std::int16_t>(between(-50, 600)),
                               static_cast<std::int16_t>(between(-50, 450)),
                               static_cast<std::int16_t>(between(-50, 700)),
                               static_cast<std::int16_t>(between(-50, 520)), between(0, 3) != 0};
        screen.SetViewport(v);
        model.SetViewport(v);
        break;
      }
      case 1: {
        const int x1 = coordinate(), y1 = coordinate(), x2 = coordinate(), y2 = coordinate();
        screen.SetFillStyle(host::kSolidFill, colour);
        screen.Bar(x1, y1, x2, y2);
        model.Bar(x1, y1, x2, y2, colour);
        break;
      }
      case 2: {
        const int x1 = coordinate(), y1 = coordinate(), along = coordinate();
        const bool level = between(0, 1) == 1;
        screen.SetColour(colour);
        screen.Line(x1, y1, level ? along : x1, level ? y1 : along);
        model.StraightLine(x1, y1, level ? along : x1, level ? y1 : along, colour);
        break;
      }
      case 3: {
        const int x1 = coordinate(), y1 = coordinate();
        const int x2 = x1 + between(-90, 90), y2 = y1 + between(-60, 60);
        // Sized by the framebuffer's own answer, so a wrong ImageSize also shows up when the
        // blocks are compared.
        std::vector<std::uint8_t> block(screen.ImageSize(x1, y1, x2, y2));
        screen.GetImage(x1, y1, x2, y2, block.data());
        ASSERT_EQ(block, model.GetImage(x1, y1, x2, y2));
        // Kept for later steps, which put it back at other places, in other modes and under other
        // viewports.
        blocks.push_back(std::move(block));
        break;
      }
      case 4: {
        std::string text(static_cast<std::size_t>(between(1, 12)), ' ');
        // Zero bytes are left out; 128 to 255 use the random glyphs in the upper table.
        for (char& c : text) c = static_cast<char>(between(1, 255));
        const int x = coordinate(), y = coordinate(), n = between(1, 3);
        screen.SetTextStyle(host::kDefaultFont, 0, n);
        screen.SetColour(colour);
        screen.MoveTo(x, y);
        screen.OutText(text);
        model.Text(x, y, text, n, upper.data(), colour);
        break;
      }
      default: {
        // Until a capture has been made there is nothing to put, and the step leaves both screens
        // alone.
        if (blocks.empty()) break;
        const auto& block = blocks[between(0, static_cast<int>(blocks.size()) - 1)];
        const int x = coordinate(), y = coordinate(), mode = between(0, 5);
        screen.PutImage(x, y, block.data(), mode);
        model.PutImage(x, y, block, mode);
        break;
      }
    }
    // Comparing 307,200 pixels is slow, so it happens after steps 49, 99 and so on up to the last,
    // 2999. A mismatch may therefore come from any of the 50 steps before it.
    if (step % 50 != 49) continue;
    for (int y = 0; y < host::kScreenHeight; ++y)
      for (int x = 0; x < host::kScreenWidth; ++x)
        ASSERT_EQ(screen.Pixel(x, y), model.Pixel(x, y)) << x << "," << y;
  }
}

}  // namespace
