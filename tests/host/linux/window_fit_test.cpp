// The picture's place in a window of any size, and the mouse mapped back through it.
#include <gtest/gtest.h>

#include "host/linux/sdl_window.h"

namespace {

TEST(WindowFit, WholeScalesWhereTheyFitElseSmallerWithItsShapeKept) {
  struct Row {
    int width, height;
    host::PictureFit fit;
  };
  const Row rows[] = {
      {640, 480, {0, 0, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},
      {1400, 1050, {60, 45, 1280, 960}},   // 2 fits, 2.1875 does not
      {1920, 1080, {320, 60, 1280, 960}},  // full HD: 2, black borders round it
      {1000, 900, {180, 210, 640, 480}},
      {2000, 500, {680, 10, 640, 480}},
      {480, 600, {0, 120, 480, 360}},  // narrower than 640: scaled down by the width
      {800, 300, {200, 0, 400, 300}},  // lower than 480: by the height
      {1, 1, {0, 0, 1, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
    const host::PictureFit fit = host::FitPicture(row.width, row.height);
    EXPECT_EQ(fit.x, row.fit.x);
    EXPECT_EQ(fit.y, row.fit.y);
    EXPECT_EQ(fit.width, row.fit.width);
    EXPECT_EQ(fit.height, row.fit.height);
  }
}

// The fill keeps the 4:3 shape and fills the height (or the width); where a whole scale
// fills the window as well, both are the same.
TEST(WindowFit, TheFillCoversTheHeightOrTheWidthWithTheShapeKept) {
  struct Row {
    int width, height;
    host::PictureFit fit;
  };
  const Row rows[] = {
      {1920, 1080, {240, 0, 1440, 1080}},  // full HD: 2.25
      {1280, 960, {0, 0, 1280, 960}},     {800, 600, {0, 0, 800, 600}},
      {1400, 1050, {0, 0, 1400, 1050}},   {1000, 900, {0, 75, 1000, 750}},  // by the width
      {2000, 500, {667, 0, 666, 500}},    {640, 480, {0, 0, 640, 480}},
      {320, 240, {0, 0, 320, 240}},  // below 1:1 as the whole scaling does
      {480, 600, {0, 120, 480, 360}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
    const host::PictureFit fit = host::FitPicture(row.width, row.height, host::Scaling::kFill);
    EXPECT_EQ(fit.x, row.fit.x);
    EXPECT_EQ(fit.y, row.fit.y);
    EXPECT_EQ(fit.width, row.fit.width);
    EXPECT_EQ(fit.height, row.fit.height);
  }
}

// Each shown pixel takes the source pixels under it by the share of it they cover: at a
// whole scale one each; enlarged by 2.25 only a pixel on an edge mixes two (sharp);
// halved, two each, half and half (area averaging).
TEST(WindowFit, AreaTapsCoverEachShownPixelByTheSharesOfTheSourcePixelsUnderIt) {
  struct Row {
    int source, shown;
    int one_tap, two_taps;  // shown pixels of one source pixel, and of two
  };
  const Row rows[] = {
      {640, 1280, 1280, 0},
      // 2.25: of the 639 inner edges, those of every fourth pixel fall between two shown
      // pixels; each other one inside a shown pixel, which mixes the two.
      {640, 1440, 1440 - 480, 639 - 159},
      {480, 1080, 1080 - 360, 479 - 119},
      {640, 320, 0, 320},
      {480, 240, 0, 240},
      {640, 640, 640, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.source) + " as " + std::to_string(row.shown));
    const host::AreaTaps taps = host::AreaTapsFor(row.source, row.shown);
    ASSERT_EQ(taps.first.size(), static_cast<std::size_t>(row.shown) + 1);
    int one = 0, two = 0, last = -1;
    for (int o = 0; o < row.shown; ++o) {
      const int count = taps.first[o + 1] - taps.first[o];
      one += count == 1;
      two += count == 2;
      float sum = 0;
      for (int t = taps.first[o]; t < taps.first[o + 1]; ++t) {
        EXPECT_GE(taps.source[t], last) << "in order, each next to the one before";
        EXPECT_LE(taps.source[t], last + 1);
        last = taps.source[t];
        EXPECT_GT(taps.weight[t], 0.0f);
        sum += taps.weight[t];
      }
      EXPECT_NEAR(sum, 1.0f, 1e-5f) << o;
    }
    EXPECT_EQ(last, row.source - 1) << "every source pixel shown";
    EXPECT_EQ(one, row.one_tap);
    EXPECT_EQ(two, row.two_taps);
  }
  // Halving: exact halves.
  const host::AreaTaps half = host::AreaTapsFor(640, 320);
  EXPECT_EQ(half.source[2], 2);
  EXPECT_EQ(half.source[3], 3);
  EXPECT_FLOAT_EQ(half.weight[2], 0.5f);
  // 2.25: shown pixel 2 covers [0.889, 1.333) of the source: 1/4 of pixel 0, 3/4 of pixel 1.
  const host::AreaTaps fill = host::AreaTapsFor(640, 1440);
  ASSERT_EQ(fill.first[3] - fill.first[2], 2);
  EXPECT_EQ(fill.source[fill.first[2]], 0);
  EXPECT_FLOAT_EQ(fill.weight[fill.first[2]], 0.25f);
  EXPECT_FLOAT_EQ(fill.weight[fill.first[2] + 1], 0.75f);
}

TEST(WindowFit, WindowPointsMapToThePicturePixelShownThere) {
  struct Row {
    host::PictureFit fit;
    int wx, wy;
    int x, y;
  };
  const Row rows[] = {
      {{0, 0, 640, 480}, 308, 266, 308, 266},
      {{60, 45, 1280, 960}, 60 + 617, 45 + 533, 308, 266},
      {{60, 45, 1280, 960}, 60 + 616, 45 + 532, 308, 266},
      {{0, 120, 480, 360}, 231, 320, 308, 266},
      {{0, 120, 480, 360}, 479, 479, 638, 478},
      {{60, 45, 1280, 960}, 10, 10, 0, 0},          // in the border: the nearest edge
      {{60, 45, 1280, 960}, 1399, 1049, 639, 479},  // beyond the picture: clamped
  };
  for (const Row& row : rows) {
    std::int16_t x = -1, y = -1;
    host::WindowToPicture(row.fit, row.wx, row.wy, x, y);
    EXPECT_EQ(x, row.x) << row.wx << "," << row.wy;
    EXPECT_EQ(y, row.y) << row.wx << "," << row.wy;
  }
}

}  // namespace
