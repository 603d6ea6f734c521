/*
 * Checks how a button gets its hotkey from a label, how it looks at rest and pressed, and which
 * events make it fire. The hotkey cases need no screen, while the drawing and event cases run on
 * the fixture's fake one. Looks are judged by reading pixels back and comparing the label with the
 * same text drawn alone elsewhere. Firing shows in the shared ui::CurrentEvent, which CheckButton
 * turns into a command event, so a case sets that event before the call and reads it afterwards.
 */
#include "ui/button.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "base/mazovia.h"
#include "host/key_codes.h"
#include "screen_fixture.h"

namespace {

using uitest::ScreenTest;
using ButtonTest = ScreenTest;
using Pixel = std::pair<int, int>;

TEST(Hotkeys, DerivedFromTheLetterAfterTheFirstTilde) {
  struct Row {
    base::String255 label;
    std::uint16_t hotkey;
    const char* kept;
  };
  // The low byte of a hotkey is the letter's place in the alphabet: T is the 20th, hence 0x14 in
  // 0x1414, and case makes no difference. The last label has its tilde in 13th place, beyond the
  // 11 characters kept, yet still yields M. A null kept skips the label check.
  const Row rows[] = {
      {"~Tak", 0x1414, "~Tak"},
      {"~Nie", 0x310E, "~Nie"},
      {"~Zawsze Tak", 0x2C1A, "~Zawsze Tak"},
      {"~tak", 0x1414, "~tak"},
      {base::Mz("Opuść"), 0, nullptr},
      {"Przerwij", 0, "Przerwij"},
      {"Tak~", 0, "Tak~"},
      {"~1", 0, "~1"},
      {"Abcdefghijkl~M", 0x320D, "Abcdefghijk"},  // found before the cut
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label.str());
    ui::Button b;
    ui::InitButton(b, ui::MakeRectWH(1, 2, 50, 20), row.label, 6);
    EXPECT_EQ(b.hotkey, row.hotkey);
    if (row.kept) {
      EXPECT_EQ(b.label, row.kept);
    }
    EXPECT_EQ(b.command, 6);
    EXPECT_EQ(b.visible, 1);
    EXPECT_EQ(b.pressed, 0);
    EXPECT_EQ(b.face, 5);
    // The width is added to x1 unchanged: 1 + 50 = 51.
    EXPECT_EQ(b.rect.x2, 51);
  }
}

TEST(Hotkeys, EveryCtrlLetterCode) {
  // The low byte runs from 1 for A to 0x1A for Z; the high byte is the key's scan code, which
  // follows the keyboard layout and so has no formula.
  const std::uint16_t codes[26] = {0x1E01, 0x3002, 0x2E03, 0x2004, 0x1205, 0x2106, 0x2207,
                                   0x2308, 0x1709, 0x240A, 0x250B, 0x260C, 0x320D, 0x310E,
                                   0x180F, 0x1910, 0x1011, 0x1312, 0x1F13, 0x1414, 0x1615,
                                   0x2F16, 0x1117, 0x2D18, 0x1519, 0x2C1A};
  for (int i = 0; i < 26; ++i)
    EXPECT_EQ(host::CtrlLetterKeyCode(static_cast<char>('A' + i)), codes[i]);
  // '@' and '[' are the ASCII neighbours of 'A' and 'Z', so a range check off by one at either end
  // fails here.
  EXPECT_EQ(host::CtrlLetterKeyCode('@'), 0);
  EXPECT_EQ(host::CtrlLetterKeyCode('['), 0);
}

// The pixels of colour 15 a text leaves when drawn alone at (x, y).
std::set<Pixel> WhiteOf(host::Framebuffer& video, int x, int y, const char* text) {
  video.SetColour(15);
  video.MoveTo(x, y);
  video.OutText(text);
  std::set<Pixel> white;
  // The scan covers four 8-pixel cells, enough for "Tak"; a longer text would lose its tail. White
  // already present there would be counted too, so the spot must be clear beforehand.
  for (int py = y; py < y + 8; ++py)
    for (int px = x; px < x + 8 * 4; ++px)
      if (video.Pixel(px, py) == 15) white.insert({px, py});
  return white;
}

// The label and underline pixels inside the face, bevel edges left out.
std::set<Pixel> LabelPixels(host::Framebuffer& video, int bx, int by) {
  std::set<Pixel> white;
  // Outline and bevel take offsets 0 and 1 on one side and 49 and 50 (19 and 20 vertically) on the
  // other, which leaves 2..48 by 2..18.
  for (int y = by + 2; y <= by + 18; ++y)
    for (int x = bx + 2; x <= bx + 48; ++x)
      if (video.Pixel(x, y) == 15) white.insert({x, y});
  return white;
}

TEST_F(ButtonTest, FiftyByTwentyAtRestAndPressed) {
  constexpr int bx = 100, by = 50;
  // Three letters take 24 pixels, so centring gives (50 - 24) / 2 = 13 across and (20 - 8) / 2 = 6
  // down. The underscore goes 2 pixels lower, under the T.
  std::set<Pixel> expected_rest = WhiteOf(video(), 300 + 13, 300 + 6, "Tak");
  const std::set<Pixel> underline = WhiteOf(video(), 300 + 13, 300 + 8, "_");
  expected_rest.insert(underline.begin(), underline.end());
  auto shift = [](const std::set<Pixel>& pixels, int dx, int dy) {
    std::set<Pixel> moved;
    for (auto [x, y] : pixels) moved.insert({x + dx, y + dy});
    return moved;
  };

  ui::Button b;
  ui::InitButton(b, ui::MakeRectWH(bx, by, 50, 20), "~Tak", 6);
  ui::DrawButton(b);
  for (int x = bx; x <= bx + 50; ++x) {
    EXPECT_EQ(video().Pixel(x, by), 0) << x;  // black outline
    EXPECT_EQ(video().Pixel(x, by + 20), 0) << x;
  }
  for (int y = by; y <= by + 20; ++y) {
    EXPECT_EQ(video().Pixel(bx, y), 0) << y;
    EXPECT_EQ(video().Pixel(bx + 50, y), 0) << y;
  }
  EXPECT_EQ(video().Pixel(bx + 1, by + 1), 15);   // light top left
  EXPECT_EQ(video().Pixel(bx + 49, by + 1), 15);  // top right corner ends light
  EXPECT_EQ(video().Pixel(bx + 1, by + 19), 15);  // bottom left too
  EXPECT_EQ(video().Pixel(bx + 49, by + 19), 0);  // dark bottom right
  EXPECT_EQ(video().Pixel(bx + 25, by + 19), 0);
  EXPECT_EQ(video().Pixel(bx + 3, by + 3), 5);  // face
  EXPECT_EQ(LabelPixels(video(), bx, by), shift(expected_rest, bx - 300, by - 300));

  ui::PressButton(b);
  EXPECT_EQ(b.pressed, 1);
  EXPECT_EQ(video().Pixel(bx, by), 0);
  EXPECT_EQ(video().Pixel(bx + 1, by + 1), 0);  // dark top left
  EXPECT_EQ(video().Pixel(bx + 49, by + 1), 0);
  EXPECT_EQ(video().Pixel(bx + 49, by + 19), 15);  // light bottom right
  EXPECT_EQ(video().Pixel(bx + 3, by + 3), 4);     // red face
  // Subtracting 299 instead of 300 expects the label one pixel further right and down than at
  // rest.
  EXPECT_EQ(LabelPixels(video(), bx, by), shift(expected_rest, bx - 299, by - 299));

  ui::ReleaseButton(b);
  EXPECT_EQ(b.pressed, 0);
  EXPECT_EQ(video().Pixel(bx + 3, by + 3), 5);
}

TEST_F(ButtonTest, AnInvisibleButtonIsNeitherDrawnNorFired) {
  ui::Button b;
  ui::InitButton(b, ui::MakeRectWH(10, 10, 50, 20), "~Tak", 6);
  b.visible = 0;
  const std::vector<int> before = Pixels();
  ui::DrawButton(b);
  EXPECT_EQ(Pixels(), before);
  // This key would fire the button if it were visible, so an unchanged event kind proves that
  // visibility is what stops it.
  ui::CurrentEvent = {ui::kEventKey, 0x1414, 0, 0};
  ui::CheckButton(b);
  EXPECT_EQ(ui::CurrentEvent.kind, ui::kEventKey);
}

TEST_F(ButtonTest, CheckButtonFiresForTheHotkeyAndTheLeftButtonAlone) {
  ui::Button b;
  ui::InitButton(b, ui::MakeRectWH(100, 100, 50, 20), "~Tak", 6);
  struct Row {
    const char* name;
    ui::Event event;
    std::uint8_t last_buttons;
    std::int16_t driver_x, driver_y;
    bool fires;
  };
  // The rectangle spans 100..150 by 100..120 with its edges included, so (150, 120) fires and x =
  // 151 does not. Button mask 3 contains the left button but is not equal to 1, and does not fire.
  const Row rows[] = {
      {"hotkey", {ui::kEventKey, 0x1414, 0, 0}, 0, 0, 0, true},
      {"plain letter", {ui::kEventKey, 0x1474, 0, 0}, 0, 0, 0, false},
      {"left click", {ui::kEventMouseDown, 1, 120, 110}, 1, 120, 110, true},
      {"on the edge", {ui::kEventMouseDown, 1, 150, 120}, 1, 150, 120, true},
      {"right click", {ui::kEventMouseDown, 2, 120, 110}, 2, 120, 110, false},
      {"left and right", {ui::kEventMouseDown, 3, 120, 110}, 3, 120, 110, false},
      {"mouse up", {ui::kEventMouseUp, 0, 120, 110}, 1, 120, 110, false},
      // The driver's position counts, not the event's.
      {"moved away", {ui::kEventMouseDown, 1, 120, 110}, 1, 151, 110, false},
      {"moved onto", {ui::kEventMouseDown, 1, 10, 10}, 1, 120, 110, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ui::CurrentEvent = row.event;
    ui::Mouse.lastButtons = row.last_buttons;
    screen_.mouse->status = {row.driver_x, row.driver_y, row.last_buttons};
    ui::CheckButton(b);
    // Firing replaces the event with a command carrying the button's code, 6; otherwise kind and
    // code must stay as they were.
    EXPECT_EQ(ui::CurrentEvent.kind, row.fires ? ui::kEventCommand : row.event.kind);
    EXPECT_EQ(ui::CurrentEvent.code, row.fires ? 6 : row.event.code);
  }
}

}  // namespace
