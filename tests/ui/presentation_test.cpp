// What reaches a window: the chosen button, pressed, before a dialog closes; a progress
// window's last state before it closes; and the window served during long work that
// does not poll for input (the envelope step).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/mazovia.h"
#include "screen_fixture.h"
#include "ui/decision.h"
#include "ui/progress.h"

namespace {

// Keeps, for every picture handed over, the colour of a few watched pixels.
class RecordingPresenter : public host::Presenter {
 public:
  struct Watch {
    int x, y;
  };
  explicit RecordingPresenter(std::vector<Watch> watched) : watched_(std::move(watched)) {}
  bool Open() override { return true; }
  void Close() override {}
  bool ServeEvents() override {
    ++served;
    return false;
  }
  void Present(const host::Framebuffer& screen) override {
    std::vector<int> picture;
    for (const Watch& w : watched_) picture.push_back(screen.Pixel(w.x, w.y));
    pictures.push_back(picture);
  }
  int served = 0;
  std::vector<std::vector<int>> pictures;

 private:
  std::vector<Watch> watched_;
};

class PresentationTest : public uitest::ScreenTest {
 protected:
  RecordingPresenter& Window(std::vector<RecordingPresenter::Watch> watched) {
    auto presenter = std::make_unique<RecordingPresenter>(std::move(watched));
    RecordingPresenter& window = *presenter;
    fake_.machine().video = std::make_unique<host::Framebuffer>(
        screen_.vectors, "", std::move(presenter), host::Presentation::kWindow);
    screen_.video = static_cast<host::Framebuffer*>(fake_.machine().video.get());
    EXPECT_EQ(ui::StartGraphics(), host::kGraphOk);
    return window;
  }
};

TEST_F(PresentationTest, TheChosenButtonIsShownPressedBeforeTheDialogCloses) {
  constexpr int kRed = 4;  // a pressed face
  const struct {
    const char* name;
    std::uint16_t key;
    RecordingPresenter::Watch face;  // inside the button's face
  } rows[] = {
      {"~Tak by Enter", 0x1C0D, {252, 260}},  // "~Tak" (248, 256, 298, 276)
      {"~Nie by Esc", 0x011B, {322, 260}},    // "~Nie" (318, 256, 368, 276)
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingPresenter& window = Window({row.face});
    screen_.keyboard->keys.push_back(row.key);
    ui::AskDecision(base::Mz("Czy przerwać konwersje ?"), "", 2);
    ASSERT_FALSE(window.pictures.empty());
    EXPECT_EQ(window.pictures.back()[0], kRed);
    EXPECT_NE(host::session().Pixel(row.face.x, row.face.y), kRed) << "closed again";
  }
}

TEST_F(PresentationTest, ProgressShowsItsLastStateAndServesTheWindowWithoutPolls) {
  ui::ProgressTotal = 1000;
  ui::OpenProgress("Konwersja zbioru A.WAV na A.OBW", "Przerwij", 1);
  const ui::Rect bar = ui::ProgressShown().barRect;
  ui::CloseProgress();
  RecordingPresenter& window = Window({{bar.x2 - 3, bar.y1 + 3}});  // the bar's right end
  ui::OpenProgress("Konwersja zbioru A.WAV na A.OBW", "Przerwij", 1);
  const int served = window.served;
  for (int amount = 0; amount <= 1000; amount += 10) ui::UpdateProgress(static_cast<float>(amount));
  EXPECT_GE(window.served - served, 100) << "every update serves the window";
  ui::CloseProgress();
  ASSERT_FALSE(window.pictures.empty());
  EXPECT_EQ(window.pictures.back()[0], ui::kWindowSurface & 15) << "the bar full at the close";
}

}  // namespace
