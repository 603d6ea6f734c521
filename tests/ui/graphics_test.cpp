/*
 * Checks what starting and ending graphics does to the machine: the layout metrics, the glyph
 * vector, the text drawn through it and the palette entry of the button face. StartGraphics must
 * succeed before the other steps mean anything, and EndGraphics undoes the vector change.
 */
#include "ui/graphics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fakes/fake_machine.h"
#include "fakes/fake_screen.h"
#include "ui/drawing.h"
#include "ui/glyphs.h"

namespace {

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_ = fakes::InstallScreenFakes(fake_.machine());
    // A known table is installed beforehand so that the tests can tell whether the old pointer
    // comes back.
    screen_.vectors->table = before_;
  }
  fakes::FakeMachine fake_;
  fakes::ScreenFakes screen_;
  const std::uint8_t before_[1024] = {};
};

TEST_F(GraphicsTest, StartSetsTheMetricsTheLayoutsRelyOn) {
  ASSERT_EQ(ui::StartGraphics(), host::kGraphOk);
  EXPECT_EQ(ui::StepX, 8);
  EXPECT_EQ(ui::StepY, 8);
  // Layout code that truncates depends on these exact floats: 320 / 6.4 would be 50, but the float
  // is slightly larger, so the quotient falls short and truncates to 49.
  EXPECT_EQ(ui::CellWidth, 6.4f);
  EXPECT_EQ(ui::CellHeight, 4.8f);
  // The single-precision values lie just above 6.4 and 4.8.
  EXPECT_EQ(std::trunc(48 / static_cast<double>(ui::CellHeight)), 9);
  EXPECT_EQ(std::trunc(24 / static_cast<double>(ui::CellHeight)), 4);
  EXPECT_EQ(std::trunc(320 / static_cast<double>(ui::CellWidth)), 49);
  ui::EndGraphics();
}

TEST_F(GraphicsTest, TheGlyphVectorIsSavedAndPutBack) {
  ASSERT_EQ(ui::StartGraphics(), host::kGraphOk);
  EXPECT_EQ(screen_.vectors->table, ui::UpperGlyphTable.data());
  ui::EndGraphics();
  EXPECT_EQ(screen_.vectors->table, before_);
  EXPECT_FALSE(screen_.video->Started());
  // Counting the writes shows that the second restore does not touch the vector at all, which
  // comparing pointers alone could not prove.
  const int sets = screen_.vectors->sets;
  ui::RestoreGlyphVector();  // a second end leaves it alone
  EXPECT_EQ(screen_.vectors->sets, sets);
}

TEST_F(GraphicsTest, PolishLettersAreDrawnWithTheProgramsGlyphs) {
  ASSERT_EQ(ui::StartGraphics(), host::kGraphOk);
  host::Video& video = *screen_.video;
  video.SetColour(15);
  video.MoveTo(100, 50);
  video.OutText(std::string_view("\xA7", 1));  // z with a dot in Mazovia
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      const bool set = ui::UpperGlyphTable[(0xA7 - 128) * 8 + row] & (0x80 >> col);
      EXPECT_EQ(video.Pixel(100 + col, 50 + row), set ? 15 : 0) << row << "," << col;
    }
  ui::EndGraphics();
}

TEST_F(GraphicsTest, ButtonFaceBecomesGrey) {
  ui::SetButtonGrey();
  // Entry 5 is the face colour of a button at rest.
  const host::RgbColour grey = screen_.video->PaletteEntry(5);
  EXPECT_EQ(grey.r, 162);
  EXPECT_EQ(grey.g, 162);
  EXPECT_EQ(grey.b, 162);
}

}  // namespace
