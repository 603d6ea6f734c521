// Screenshots compared pixel for pixel with pictures committed beside the tests
// (tests/golden) or shown in the README (docs/screenshots), so that any change to what a
// drawing primitive puts on the screen shows. After a change that is meant, run the e2e
// tests with ZARYSEK_UPDATE_GOLDEN=1 to take the new pictures, and look at them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/emulation/png_file.h"

namespace e2e {

inline std::filesystem::path GoldenPicture(const std::string& name) {
  return std::filesystem::path(ZARYSEK_SOURCE_DIR) / "tests/golden" / name;
}
inline std::filesystem::path ReadmePicture(const std::string& name) {
  return std::filesystem::path(ZARYSEK_SOURCE_DIR) / "docs/screenshots" / name;
}

// A part of the picture, inclusive; the whole by default.
struct PictureRegion {
  int x1 = 0, y1 = 0, x2 = 1 << 30, y2 = 1 << 30;
};

// The screenshot shows exactly the golden picture, in the region (what lies outside it,
// such as the title block behind a box, is another test's).
inline void ExpectGolden(const std::filesystem::path& shot, const std::filesystem::path& golden,
                         const PictureRegion& region = {}) {
  const char* update = std::getenv("ZARYSEK_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  int width = 0, height = 0, golden_width = 0, golden_height = 0;
  std::vector<std::uint8_t> taken, expected;
  ASSERT_TRUE(host::ReadPng(shot.string(), width, height, taken)) << shot;
  ASSERT_TRUE(host::ReadPng(golden.string(), golden_width, golden_height, expected)) << golden;
  ASSERT_EQ(width, golden_width);
  ASSERT_EQ(height, golden_height);
  int differing = 0, first = -1;
  for (std::size_t at = 0; at + 2 < taken.size(); at += 3) {
    const int x = static_cast<int>(at / 3) % width, y = static_cast<int>(at / 3) / width;
    if (x < region.x1 || x > region.x2 || y < region.y1 || y > region.y2) continue;
    if (taken[at] == expected[at] && taken[at + 1] == expected[at + 1] &&
        taken[at + 2] == expected[at + 2])
      continue;
    if (first < 0) first = static_cast<int>(at / 3);
    ++differing;
  }
  EXPECT_EQ(differing, 0) << shot << " differs from " << golden << ", first at (" << first % width
                          << ", " << first / width << ")";
}

}  // namespace e2e
