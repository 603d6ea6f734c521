#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fakes/fake_screen.h"
#include "host/emulation/framebuffer.h"
#include "host/emulation/png_file.h"

namespace {

namespace fs = std::filesystem;

class ScreenshotTest : public ::testing::Test {
 protected:
  ScreenshotTest() {
    char pattern[] = "/tmp/zarysek-png-XXXXXX";
    dir = mkdtemp(pattern);
  }
  ~ScreenshotTest() override { fs::remove_all(dir); }
  std::string dir;
};

TEST_F(ScreenshotTest, NumberedPngsHoldThePictureInPaletteColours) {
  host::Framebuffer screen(nullptr, dir);
  screen.Start();
  screen.SetPaletteEntry(5, {162, 162, 162});
  screen.SetFillStyle(host::kSolidFill, 5);
  screen.Bar(10, 20, 10, 20);
  screen.SetColour(31);  // 15
  screen.Line(639, 479, 639, 479);
  screen.Screenshot();
  screen.Screenshot();
  EXPECT_TRUE(fs::exists(dir + "/screen-001.png"));
  ASSERT_TRUE(fs::exists(dir + "/screen-002.png"));
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  ASSERT_TRUE(host::ReadPng(dir + "/screen-002.png", width, height, rgb));
  ASSERT_EQ(width, 640);
  ASSERT_EQ(height, 480);
  std::vector<std::uint8_t> expected;
  screen.ToRgb(expected);
  EXPECT_EQ(rgb, expected);
  EXPECT_EQ(rgb[(20 * 640 + 10) * 3], 162);
  EXPECT_EQ(rgb[(479 * 640 + 639) * 3 + 2], 255);
}

TEST_F(ScreenshotTest, NoDirectoryNoFilesAndAFailedWriteLeavesNothing) {
  host::Framebuffer quiet(nullptr);
  quiet.Screenshot();
  EXPECT_TRUE(fs::is_empty(dir));
  std::vector<std::uint8_t> rgb(3 * 4, 0);
  EXPECT_FALSE(host::WritePng(dir + "/missing/x.png", 2, 2, rgb));
  EXPECT_FALSE(host::WritePng(dir + "/short.png", 3, 3, rgb));  // fewer bytes than pixels
  EXPECT_TRUE(fs::is_empty(dir));
  std::ofstream(dir + "/not.png") << "not a picture";
  int width = 0, height = 0;
  EXPECT_FALSE(host::ReadPng(dir + "/not.png", width, height, rgb));
}

}  // namespace
