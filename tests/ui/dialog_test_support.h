// Checks shared by the dialog and progress tests: a picture taken while a dialog waits,
// and comparisons of its regions with the same text or button drawn alone.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/short_string.h"
#include "runtime/library_state.h"
#include "screen_fixture.h"
#include "ui/button.h"
#include "ui/drawing.h"
#include "ui/window.h"

namespace uitest {

inline constexpr int kBackdrop = 9;  // a colour no dialog uses

// The screen with a backdrop, the keyboard ending (so a case that goes wrong ends on
// Enter instead of hanging), and the picture taken at the first IdleHook call, which a
// modal dialog makes as it starts to wait.
class DialogScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    Fresh();
    current_ = this;
    runtime::IdleHook = [] {
      if (current_->shown_.empty()) current_->shown_ = current_->Pixels();
    };
  }
  void TearDown() override {
    runtime::IdleHook = runtime::NoIdle;
    current_ = nullptr;
    ScreenTest::TearDown();
  }
  // A new screen and fresh input devices, painted with the backdrop.
  void Fresh() {
    Start();
    screen_.keyboard->ends = true;
    ui::FillBox(ui::MakeRect(0, 0, 639, 479), kBackdrop);
    shown_.clear();
  }
  int Shown(int x, int y) const { return shown_.at(static_cast<std::size_t>(y) * 640 + x); }

  // A left, right ... press at (x, y), seen by the next poll as one mouse-down event.
  void Click(std::int16_t x, std::int16_t y, std::uint8_t buttons) {
    screen_.mouse->MoveTo(x, y);
    screen_.mouse->Press(buttons);
  }

  // The region of a text drawn at (x, y) in white with its shadow on `under` must look
  // in `picture` as it does drawn alone.
  void ExpectTextAt(const std::vector<int>& picture, int x, int y, const base::String255& text,
                    int under) {
    const int right = x + 8 * static_cast<int>(text.size());
    ui::FullScreenViewport();
    ui::FillBox(
        ui::MakeRect(static_cast<std::int16_t>(x - 1), static_cast<std::int16_t>(y - 1),
                     static_cast<std::int16_t>(right + 1), static_cast<std::int16_t>(y + 9)),
        under);
    ui::DrawShadowTextIn(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), text, 15);
    ExpectRegion(picture, x - 1, y - 1, right + 1, y + 9, "text " + text.str());
  }

  // The button with this label at rest must fill exactly `rect`.
  void ExpectButtonAt(const std::vector<int>& picture, const ui::Rect& rect,
                      const base::String255& label) {
    ui::FullScreenViewport();
    ui::Button reference;
    ui::InitButton(reference, rect, label, 1);
    ui::DrawButton(reference);
    ExpectRegion(picture, rect.x1, rect.y1, rect.x2, rect.y2, "button " + label.str());
    // Beside it, the strip's surface.
    const int mid = (rect.y1 + rect.y2) / 2;
    EXPECT_EQ(Pixel(picture, rect.x1 - 1, mid), 7);
    EXPECT_EQ(Pixel(picture, rect.x2 + 1, mid), 7);
  }

  static int Pixel(const std::vector<int>& picture, int x, int y) {
    return picture.at(static_cast<std::size_t>(y) * 640 + x);
  }

  // The picture and the screen agree on x1..x2 x y1..y2.
  void ExpectRegion(const std::vector<int>& picture, int x1, int y1, int x2, int y2,
                    const std::string& what) {
    int differing = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (Pixel(picture, x, y) != video().Pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0) << what << " at (" << x1 << ", " << y1 << ")";
  }

  std::vector<int> shown_;
  static inline DialogScreenTest* current_ = nullptr;
};

}  // namespace uitest
