// A started 640 x 480 screen on the fakes, with the layout metrics and glyphs set,
// extended memory detected and, unless asked otherwise, a two-button mouse started.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "fakes/fake_machine.h"
#include "fakes/fake_screen.h"
#include "runtime/xms.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/window.h"

namespace uitest {

class ScreenTest : public ::testing::Test {
 protected:
  void Start(fakes::ScreenFakesOptions options = {}) {
    screen_ = fakes::InstallScreenFakes(fake_.machine(), options);
    ui::Mouse = {};
    ui::CurrentEvent = {};
    ui::windowDepth = 0;
    runtime::XmsInit();
    ASSERT_EQ(ui::StartGraphics(), host::kGraphOk);
    ui::MouseStartup();
    if (screen_.mouse) screen_.mouse->calls.clear();
  }
  void SetUp() override { Start(); }
  void TearDown() override { ui::RestoreGlyphVector(); }

  host::Video& video() { return *screen_.video; }
  std::vector<int> Pixels() const {
    std::vector<int> all;
    all.reserve(640 * 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) all.push_back(screen_.video->Pixel(x, y));
    return all;
  }

  fakes::FakeMachine fake_;
  fakes::ScreenFakes screen_;
};

}  // namespace uitest
