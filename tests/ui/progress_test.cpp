/*
 * Checks the progress window from opening to closing, mostly by reading back screen pixels and the
 * state that ui::ProgressShown() exposes. A test sets the global ui::ProgressTotal, opens the
 * window, feeds amounts to UpdateProgress or input to PollAbort, then closes it. Pixels must be
 * captured while the window is open, because closing puts the old picture back. The expected
 * numbers are screen coordinates on a 640 x 480 screen, with both corners of a rectangle
 * inclusive.
 */
#include "ui/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "ui/input.h"

namespace {

using ui::Rect;
using ProgressTest = uitest::DialogScreenTest;

const base::String255 kAbortLabel = "Przerwij";

bool SameRect(const Rect& a, const Rect& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

TEST_F(ProgressTest, LayoutByTextLength) {
  struct Row {
    int length;
    Rect client, bar, button;
    int text_x;  // in the client area
  };
  // The client area widens with the text up to a limit. At 80 letters of 8 pixels the text needs
  // 640 pixels but the client area 25..600 has 576, so 64 are too many, 32 on each side, which
  // gives the offset -32.
  const Row rows[] = {
      {40, {140, 211, 479, 258}, {147, 236, 467, 254}, {273, 272, 343, 292}, 8},
      {10, {224, 211, 395, 258}, {230, 236, 384, 254}, {273, 272, 343, 292}, 45},
      {80, {25, 211, 600, 258}, {32, 236, 591, 254}, {277, 272, 347, 292}, -32},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    Fresh();
    const base::String255 text(std::string(static_cast<std::size_t>(row.length), 'k'));
    ui::OpenProgress(text, kAbortLabel, 1);
    const std::vector<int> shown = Pixels();
    const Rect& c = row.client;
    // The sunken ring 3 pixels round the client area: dark top and left, light below
    // and right, the window's surface on both sides of it.
    const int mx = (c.x1 + c.x2) / 2, my = (c.y1 + c.y2) / 2;
    EXPECT_EQ(host::session().Pixel(c.x1 - 3, my), 0);
    EXPECT_EQ(host::session().Pixel(c.x2 + 3, my), 15);
    EXPECT_EQ(host::session().Pixel(mx, c.y1 - 3), 0);
    EXPECT_EQ(host::session().Pixel(mx, c.y2 + 3), 15);
    EXPECT_EQ(host::session().Pixel(c.x1 - 2, my), 7);
    EXPECT_EQ(host::session().Pixel(c.x1 - 4, my), 7);
    // The bar: black, framed sunken, the client surface beside it.
    EXPECT_TRUE(SameRect(ui::ProgressShown().barRect, row.bar));
    EXPECT_EQ(host::session().Pixel(row.bar.x1, row.bar.y1 + 9), 0);
    EXPECT_EQ(host::session().Pixel(row.bar.x2, row.bar.y1 + 9), 15);
    EXPECT_EQ(host::session().Pixel(row.bar.x1 + 3, row.bar.y2), 15);
    EXPECT_EQ(host::session().Pixel(row.bar.x1 + 3, row.bar.y1 + 3), 0);
    EXPECT_EQ(host::session().Pixel(row.bar.x2 + 1, row.bar.y1 + 9), 7);
    EXPECT_TRUE(SameRect(ui::AbortButton.rect, row.button));
    ExpectButtonAt(shown, row.button, kAbortLabel);
    // A negative offset means the text starts left of the client area, so its first letters are
    // cut off and the whole string cannot be compared.
    if (row.text_x >= 0) {
      ExpectTextAt(shown, c.x1 + row.text_x, c.y1 + 8, text, 7);
    } else {
      // Clipped at the client area: the frame left of it is untouched on the text's rows.
      for (int y = c.y1 + 7; y <= c.y1 + 16; ++y)
        for (int x = c.x1 - 8; x < c.x1; ++x) EXPECT_EQ(shown[y * 640 + x], shown[240 * 640 + x]);
      // Four letters (32 pixels) are hidden, so the fifth begins exactly at the client's left
      // edge. The index is row * 640 + column, the order in which Pixels() collects the screen.
      EXPECT_EQ(shown[(c.y1 + 8) * 640 + c.x1 + 1], 15);  // 'k' has its stem there
    }
    ui::CloseProgress();
  }
}

TEST_F(ProgressTest, ZeroPercentIsWrittenOnTheBarAtOpening) {
  ui::OpenProgress(std::string(40, 'k'), kAbortLabel, 1);
  // The percentage is padded to five characters, 40 pixels wide, and centred on the bar: the
  // middle of 147..467 is 307, and 307 - 20 = 287.
  ExpectTextAt(Pixels(), 287, 241, "  0 %", 0);
  ui::CloseProgress();
}

// Paints a mark inside the bar that any redraw of the bar covers.
class BarRedraws : public ProgressTest {
 protected:
  // The marked pixel lies near the right end, far beyond the done part at low percentages. It
  // therefore vanishes only if the update repaints the bar's remaining part too.
  void Mark() {
    ui::FillBox(
        ui::MakeRect(ui::ProgressShown().barRect.x2 - 2, ui::ProgressShown().barRect.y1 + 2,
                     ui::ProgressShown().barRect.x2 - 2, ui::ProgressShown().barRect.y1 + 2),
        uitest::kBackdrop);
  }
  // Meaningful only straight after Mark(), and it relies on the bar never painting this pixel in
  // the backdrop colour.
  bool Redrawn() {
    return host::session().Pixel(ui::ProgressShown().barRect.x2 - 2,
                                 ui::ProgressShown().barRect.y1 + 2) != uitest::kBackdrop;
  }
};

TEST_F(BarRedraws, OnlyWhenTheWholePercentageGrows) {
  ui::ProgressTotal = 1000;
  ui::OpenProgress(std::string(40, 'k'), kAbortLabel, 1);
  struct Step {
    float amount;
    bool redrawn;
    int shown;
  };
  // Percentages are cut to whole numbers and can only rise. Of a total of 1000, 19.9 is 1.99 % and
  // stays at 1, while 20 reaches 2. 5000 would be 500 % and is held at 100, after which 10 and -50
  // are ignored.
  const Step steps[] = {{0, false, 0},     {10, true, 1},    {19.9f, false, 1}, {20, true, 2},
                        {5000, true, 100}, {10, false, 100}, {-50, false, 100}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.amount);
    // Marking again before each update keeps one step's repaint from being counted for the next.
    Mark();
    ui::UpdateProgress(step.amount);
    EXPECT_EQ(Redrawn(), step.redrawn);
    EXPECT_EQ(ui::ProgressShown().percentShown, step.shown);
    if (step.amount == 20) {
      // 2 % of 320 pixels: the done part 147..153 raised and light, then black.
      EXPECT_EQ(host::session().Pixel(147, 240), 15);
      EXPECT_EQ(host::session().Pixel(150, 240), 7);
      EXPECT_EQ(host::session().Pixel(153, 240), 0);
      EXPECT_EQ(host::session().Pixel(155, 240), 0);
      ExpectTextAt(Pixels(), 287, 241, "  2 %", 0);
    }
  }
  // x = 460 is inside the bar's 147..467, so this also shows that the two lower amounts after 100
  // % did not shrink it.
  EXPECT_EQ(host::session().Pixel(460, 240), 7);  // filled to the end at 100 %
  ui::CloseProgress();
}

TEST_F(BarRedraws, NeverWithoutTotalBarOrWindow) {
  // With a total of zero there is no percentage to work out, so the update has to leave both the
  // bar and the stored value alone.
  ui::ProgressTotal = 0;
  ui::OpenProgress("k", kAbortLabel, 1);
  Mark();
  ui::UpdateProgress(5);
  EXPECT_FALSE(Redrawn());
  EXPECT_EQ(ui::ProgressShown().percentShown, 0);
  ui::CloseProgress();

  // The total is valid from here on, so what stops the drawing is first the lack of a window and
  // then the lack of a bar.
  ui::ProgressTotal = 10;
  const std::vector<int> before = Pixels();
  ui::UpdateProgress(5);  // no window
  ui::OpenProgress("k", kAbortLabel, 0);
  EXPECT_EQ(ui::ProgressShown().hasBar, 0);
  ui::UpdateProgress(5);
  ui::CloseProgress();
  EXPECT_TRUE(Pixels() == before);
}

TEST_F(ProgressTest, MirrorHasTheTextAndATenthAtATime) {
  ui::ProgressTotal = 200;
  ui::OpenProgress("Konwersja zbioru A.MP2 na A.WAV", kAbortLabel, 1);
  // One step is half a percent, so a line is due at 20, 40 and so on up to 200. The opening 0 %
  // gives no line, and amounts 201 to 250 must not repeat the 100 % one.
  for (int amount = 0; amount <= 250; ++amount) ui::UpdateProgress(static_cast<float>(amount));
  ui::CloseProgress();
  std::vector<std::string> mirrored;
  for (const std::string& line : fake_.console().log)
    if (line.rfind("mirror: ", 0) == 0) mirrored.push_back(line.substr(8));
  const std::vector<std::string> expected{"Stan pracy: Konwersja zbioru A.MP2 na A.WAV",
                                          " 10 %",
                                          " 20 %",
                                          " 30 %",
                                          " 40 %",
                                          " 50 %",
                                          " 60 %",
                                          " 70 %",
                                          " 80 %",
                                          " 90 %",
                                          "100 %"};
  EXPECT_EQ(mirrored, expected);
}

TEST_F(ProgressTest, PollAbort) {
  struct Row {
    const char* name;
    std::uint16_t key;  // 0: none
    std::int16_t x, y;  // a press when buttons is not 0
    std::uint8_t buttons;
    bool asked;
  };
  // The button covers 273..343 by 272..292. The press at (273, 292) hits its bottom left corner
  // and so tests that the edges count; (300, 240) falls on the bar at rows 236..254.
  const Row rows[] = {
      {"Esc", 0x011B, 0, 0, 0, true},
      {"Enter does not stop", 0x1C0D, 0, 0, 0, false},
      {"another key", 0x2D78, 0, 0, 0, false},
      {"left button on Przerwij", 0, 300, 280, 1, true},
      {"right button on Przerwij", 0, 273, 292, 2, true},
      {"a press on the bar", 0, 300, 240, 1, false},
      {"nothing", 0, 0, 0, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    screen_.keyboard->ends = false;
    ui::OpenProgress(std::string(40, 'k'), kAbortLabel, 1);
    if (row.key) screen_.keyboard->keys = {row.key};
    if (row.buttons) Click(row.x, row.y, row.buttons);
    EXPECT_EQ(ui::PollAbort(), row.asked);
    EXPECT_EQ(ui::AbortButton.pressed, row.asked ? 1 : 0);
    EXPECT_EQ(host::session().Pixel(280, 289), row.asked ? 4 : 5);  // the face, pressed or at rest
    // Whatever the poll found is used up, asked or not, so a later reader of the event does not
    // act on the same key or press again.
    EXPECT_EQ(ui::CurrentEvent.kind, ui::kEventNone);
    EXPECT_TRUE(fake_.clock().delays.empty()) << "the conversion loop must never wait";
    ui::CloseProgress();
  }
}

TEST_F(ProgressTest, NoWindowNothingToPollOrClose) {
  // The key is queued before the poll, so PollAbort must give up for want of a window before it
  // reads the keyboard.
  screen_.keyboard->keys = {0x011B};
  const std::vector<int> before = Pixels();
  EXPECT_FALSE(ui::PollAbort());
  EXPECT_EQ(screen_.keyboard->keys.size(), 1u) << "the key stays for whoever waits for it";
  ui::CloseProgress();
  EXPECT_EQ(ui::windowDepth, 0);
  EXPECT_TRUE(Pixels() == before);
}

TEST_F(ProgressTest, ClosingGivesBackPixelsAndViewport) {
  // This viewport ends at x = 500, while the window for 80 letters has a client area reaching 600.
  // Opening must therefore replace the caller's viewport, and closing must bring it back.
  video().SetViewport({5, 6, 500, 400, true});
  const std::vector<int> before = Pixels();
  ui::ProgressTotal = 10;
  ui::OpenProgress(std::string(80, 'k'), kAbortLabel, 1);
  ui::UpdateProgress(7);
  ui::CloseProgress();
  EXPECT_EQ(ui::ProgressShown().progressOpen, 0);
  EXPECT_TRUE(Pixels() == before);
  const host::Viewport viewport = video().GetViewport();
  EXPECT_EQ(viewport.x1, 5);
  EXPECT_EQ(viewport.y2, 400);
}

}  // namespace
