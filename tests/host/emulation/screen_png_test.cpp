#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// A full disk is the caller's to tell: the write says why it failed, leaves no part of
// the picture behind, and libpng prints nothing of its own.
TEST_F(ScreenshotTest, AFullDiskFailsQuietlyAndLeavesNothing) {
  const std::string small = dir + "/small";
  fs::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=8k") != 0)
    GTEST_SKIP() << "a small tmpfs cannot be mounted here";
  struct Unmount {
    std::string at;
    ~Unmount() { umount(at.c_str()); }
  } unmount{small};
  // Noise does not compress: far more than the disk holds.
  std::vector<std::uint8_t> rgb(3 * 200 * 200);
  std::uint32_t state = 1;
  for (std::uint8_t& byte : rgb)
    byte = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  std::string problem;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(host::WritePng(small + "/full.png", 200, 200, rgb, &problem));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(problem.find("No space left"), std::string::npos) << problem;
  EXPECT_TRUE(fs::is_empty(small));
}

// The picture goes in through a file of its own and replaces only a regular file: a
// link at its name (or at the name a careless writer would take for its temporary file)
// keeps its target as it was, and a FIFO stays a FIFO.
TEST_F(ScreenshotTest, APictureReplacesARegularFileOnlyAndWritesThroughNoLink) {
  std::vector<std::uint8_t> rgb(3 * 4, 7);
  std::ofstream(dir + "/victim") << "kept";
  fs::create_symlink(dir + "/victim", dir + "/link.png");
  fs::create_symlink(dir + "/victim", dir + "/new.png.part");
  ASSERT_EQ(mkfifo((dir + "/fifo.png").c_str(), 0644), 0);
  std::ofstream(dir + "/old.png") << "an old picture";

  std::string problem;
  EXPECT_FALSE(host::WritePng(dir + "/link.png", 2, 2, rgb, &problem));
  EXPECT_EQ(problem, "not a regular file but a symbolic link: it is left as it is");
  EXPECT_FALSE(host::WritePng(dir + "/fifo.png", 2, 2, rgb, &problem));
  EXPECT_EQ(problem, "not a regular file but a FIFO: it is left as it is");
  EXPECT_TRUE(fs::is_symlink(dir + "/link.png"));
  EXPECT_TRUE(fs::is_fifo(dir + "/fifo.png"));
  EXPECT_TRUE(host::WritePng(dir + "/new.png", 2, 2, rgb));
  EXPECT_TRUE(host::WritePng(dir + "/old.png", 2, 2, rgb));
  for (const char* name : {"/new.png", "/old.png"}) {
    int width = 0, height = 0;
    std::vector<std::uint8_t> read;
    ASSERT_TRUE(host::ReadPng(dir + name, width, height, read)) << name;
    EXPECT_EQ(read, rgb);
  }
  std::ifstream victim(dir + "/victim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 6)
      << "nothing left beside the six names";
}

}  // namespace
