// The window session on a real X server: Xvfb on a display of its own, the Linux screen
// services in window mode, and the X display's own picture compared with the
// framebuffer's screenshot. Skipped where Xvfb or the capture tools are missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/emulation/png_file.h"
#include "host/linux/linux_machine.h"
#include "host/machine.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRootWidth = 800, kRootHeight = 600;

bool Installed(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command and gives back its standard output.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
  pclose(pipe);
  return out;
}

class WindowSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
#if defined(__SANITIZE_ADDRESS__)
    // The system's X and D-Bus libraries that SDL loads leave allocations behind at exit
    // that LeakSanitizer reports; the plain build runs these tests.
    return;
#endif
    if (!Installed("Xvfb") || !Installed("xwd") || !Installed("convert")) return;
    server = std::make_unique<support::XvfbServer>(std::to_string(kRootWidth) + "x" +
                                                   std::to_string(kRootHeight) + "x24");
    if (server->running()) display = server->display();
  }
  static void TearDownTestSuite() {
    server.reset();
  }
  static bool Running() {
    return server && server->running();
  }

  void SetUp() override {
    if (!Running())
      GTEST_SKIP() << "no Xvfb session (Xvfb, xwd or ImageMagick missing, or a sanitizer build)";
    char pattern[] = "/tmp/zarysek-window-XXXXXX";
    dir = mkdtemp(pattern);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("ZARYSEK_VIDEO", "window", 1);
    setenv("ZARYSEK_SCREENSHOTS", dir.c_str(), 1);
    host::AddLinuxScreenServices(machine);
  }
  void TearDown() override {
    if (!Running()) return;
    machine = host::Machine{};
    unsetenv("ZARYSEK_VIDEO");
    unsetenv("ZARYSEK_SCREENSHOTS");
    fs::remove_all(dir);
  }

  // The X display's picture as RGB triples.
  std::vector<std::uint8_t> CaptureDisplay() {
    const std::string rgb =
        Output("xwd -root -display " + display + " | convert xwd:- -depth 8 rgb:-");
    return {rgb.begin(), rgb.end()};
  }

  // Pumps and captures until the window shows the picture (the server draws it a
  // moment after we hand it over); true when the 640 x 480 picture is found.
  bool DisplayShows(const std::vector<std::uint8_t>& picture) {
    for (int tries = 0; tries < 40; ++tries) {
      machine.session->Pump();
      const std::vector<std::uint8_t> root = CaptureDisplay();
      if (root.size() == static_cast<std::size_t>(kRootWidth) * kRootHeight * 3 &&
          Contains(root, picture)) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  static bool Contains(const std::vector<std::uint8_t>& root,
                       const std::vector<std::uint8_t>& picture) {
    for (int top = 0; top + 480 <= kRootHeight; ++top) {
      for (int left = 0; left + 640 <= kRootWidth; ++left) {
        bool same = true;
        for (int y = 0; y < 480 && same; ++y) {
          same = std::equal(picture.begin() + y * 640 * 3, picture.begin() + (y + 1) * 640 * 3,
                            root.begin() + ((top + y) * kRootWidth + left) * 3);
        }
        if (same) return true;
      }
    }
    return false;
  }

  static inline std::unique_ptr<support::XvfbServer> server;
  static inline std::string display;
  std::string dir;
  host::Machine machine;
};

TEST_F(WindowSessionTest, TheDisplayShowsWhatTheScreenshotHolds) {
  host::Video& video = *machine.video;
  ASSERT_EQ(video.Start(), host::kGraphOk);
  video.SetPaletteEntry(5, {162, 162, 162});
  for (int colour = 0; colour < 16; ++colour) {
    video.SetFillStyle(host::kSolidFill, colour);
    video.Bar(colour * 40, 0, colour * 40 + 39, 479);
  }
  video.SetColour(15);
  video.SetFillStyle(host::kSolidFill, 1);
  video.FillEllipse(320, 240, 100, 60);
  video.MoveTo(128, 20);
  video.OutText("zarysek 0123456789");
  machine.session->Screenshot();
  int width = 0, height = 0;
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(host::ReadPng(dir + "/screen-001.png", width, height, png));
  ASSERT_EQ(width * height, 640 * 480);
  EXPECT_TRUE(DisplayShows(png));
  video.Close();
}

TEST_F(WindowSessionTest, AWindowSessionHasAMouseWithThreeButtons) {
  ASSERT_NE(machine.mouse, nullptr);
  std::uint16_t buttons = 0;
  EXPECT_EQ(machine.mouse->Reset(buttons), 0) << "no window yet: no mouse answers";
  ASSERT_EQ(machine.video->Start(), host::kGraphOk);
  EXPECT_NE(machine.mouse->Reset(buttons), 0);
  EXPECT_EQ(buttons, 3);
  machine.video->Close();
}

TEST_F(WindowSessionTest, WithoutADisplayTheWindowCannotStart) {
  setenv("DISPLAY", ":1000", 1);  // no server there
  host::Machine lonely;
  host::AddLinuxScreenServices(lonely);
  EXPECT_LT(lonely.video->Start(), 0);
  EXPECT_FALSE(lonely.video->Started());
}

}  // namespace
