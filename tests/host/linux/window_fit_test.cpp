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
