/*
 * Drives ui::PollEvent through a fake mouse driver and a fake keyboard, where input is queued
 * first and a poll then turns it into ui::CurrentEvent. The mouse side lives in the global
 * ui::Mouse, which startup fills and the cursor calls and shutdown use. The fixture has already
 * started the mouse and emptied the driver's call log before a test body runs, so the call counts
 * below start from zero.
 */
#include "ui/input.h"

#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace {

using uitest::ScreenTest;
using InputTest = ScreenTest;

TEST_F(InputTest, StartupPreparesTheDriverAndShutdownGivesItBack) {
  // Blanking the record makes this second startup begin from nothing, so the values checked below
  // must come from the driver and not from the fixture's own start.
  ui::Mouse = {};
  screen_.mouse->MoveTo(12, 34);
  ui::MouseStartup();
  using namespace fakes;
  EXPECT_EQ(screen_.mouse->calls,
            (std::vector<int>{kMouseReset, kMouseReset, kMousePosition, kMouseMotion,
                              kMouseStateSize, kMouseSaveState, kMouseHandler, kMouseShow}));
  EXPECT_EQ(ui::Mouse.mousePresent, 1);
  EXPECT_EQ(ui::Mouse.buttonCount, 2);
  EXPECT_EQ(ui::Mouse.lastX, 12);
  EXPECT_EQ(ui::Mouse.lastY, 34);
  EXPECT_EQ(screen_.mouse->mask, 0x1F);
  EXPECT_TRUE(ui::Mouse.cursorShown && ui::Mouse.cursorEnabled);
  ui::MouseShutdown();
  EXPECT_EQ(screen_.mouse->mask, 0);
  EXPECT_EQ(screen_.mouse->restored, screen_.mouse->state);
}

TEST_F(InputTest, MoveAndPressInOnePollGiveOneMouseDownAtTheNewPosition) {
  // Both changes are pending at one poll. The press decides the kind, yet the event must carry the
  // moved position, and the move must not come back as a second event.
  screen_.mouse->MoveTo(100, 200);
  screen_.mouse->Press(1);
  ui::PollEvent();
  EXPECT_EQ(ui::CurrentEvent.kind, ui::kEventMouseDown);
  EXPECT_EQ(ui::CurrentEvent.code, 1);
  EXPECT_EQ(ui::CurrentEvent.x, 100);
  EXPECT_EQ(ui::CurrentEvent.y, 200);
  ui::PollEvent();
  EXPECT_EQ(ui::CurrentEvent.kind, ui::kEventNone);  // the flag was cleared
}

TEST_F(InputTest, TwoButtonsPressedAndReleasedTogether) {
  screen_.mouse->Press(1);
  ui::PollEvent();
  EXPECT_EQ(ui::CurrentEvent.kind, ui::kEventMouseDown);
  EXPECT_EQ(ui::CurrentEvent.code, 1);
  // The code is the set of buttons held after the change, not the button that changed: 1, then 1 |
  // 2 = 3, then 0 when both go up in one event.
  screen_.mouse->Press(2);
  ui::PollEvent();
  EXPECT_EQ(ui::CurrentEvent.kind, ui::kEventMouseDown);
  EXPECT_EQ(ui::CurrentEvent.code, 3);
  screen_.mouse->Release(3);
  ui::PollEvent();
  EXPECT_EQ(ui::CurrentEvent.kind, ui::kEventMouseUp);
  EXPECT_EQ(ui::CurrentEvent.code, 0);
}

TEST_F(InputTest, KeyCodesPassThrough) {
  // 0x1414 and 0x1474 differ in the low byte alone and 0x3B00 has a zero low byte, so the full 16
  // bits have to survive.
  for (std::uint16_t key : {0x011B, 0x1C0D, 0x3B00, 0x1414, 0x1474}) {
    SCOPED_TRACE(key);
    screen_.keyboard->keys.push_back(key);
    ui::PollEvent();
    EXPECT_EQ(ui::CurrentEvent.kind, ui::kEventKey);
    EXPECT_EQ(ui::CurrentEvent.code, key);
  }
  ui::PollEvent();
  EXPECT_EQ(ui::CurrentEvent.kind, ui::kEventNone);
}

TEST_F(InputTest, MouseEventsGoFirstAndTheKeyWaits) {
  screen_.keyboard->keys.push_back(ui::kKeyEsc);
  screen_.mouse->MoveTo(5, 6);
  ui::PollEvent();
  EXPECT_EQ(ui::CurrentEvent.kind, ui::kEventMouseMoved);
  // The key must still be queued, since a poll that took it while reporting the move would lose
  // it.
  EXPECT_EQ(screen_.keyboard->keys.size(), 1u);
  ui::PollEvent();
  EXPECT_EQ(ui::CurrentEvent.kind, ui::kEventKey);
}

TEST_F(InputTest, ClearEventKeepsThePositionAndAMoveLeavesTheCode) {
  screen_.keyboard->keys.push_back(0x1414);
  ui::PollEvent();
  screen_.mouse->MoveTo(30, 40);
  ui::PollEvent();
  EXPECT_EQ(ui::CurrentEvent.code, 0x1414);  // a move does not touch the code
  ui::ClearEvent();
  EXPECT_EQ(ui::CurrentEvent.kind, 0);
  EXPECT_EQ(ui::CurrentEvent.code, 0);
  EXPECT_EQ(ui::CurrentEvent.x, 30);
  screen_.mouse->MoveTo(31, 41);
  ui::PollEvent();
  EXPECT_EQ(ui::CurrentEvent.kind, ui::kEventMouseMoved);
  EXPECT_EQ(ui::CurrentEvent.code, 0);
  // Rectangle edges are inclusive: a single-pixel rectangle holds its own point, while one
  // starting at x = 32 misses x = 31.
  EXPECT_TRUE(ui::EventInRect(ui::MakeRect(31, 41, 31, 41)));
  EXPECT_FALSE(ui::EventInRect(ui::MakeRect(32, 41, 40, 50)));
}

TEST_F(InputTest, CursorCallsAreCounted) {
  ui::MouseHideCursor();
  ui::MouseHideCursor();
  EXPECT_EQ(screen_.mouse->CallCount(fakes::kMouseHide), 1);
  ui::MouseDisableCursor();
  // A show while the cursor is disabled must not reach the driver; after enabling, exactly one
  // does.
  ui::MouseShowCursor();
  EXPECT_EQ(screen_.mouse->CallCount(fakes::kMouseShow), 0);
  ui::MouseEnableCursor();
  ui::MouseShowCursor();
  EXPECT_EQ(screen_.mouse->CallCount(fakes::kMouseShow), 1);
}

TEST_F(InputTest, WithoutAMouseOnlyKeysArriveAndNothingCallsADriver) {
  Start({.mouse = false});
  EXPECT_EQ(ui::Mouse.mousePresent, 0);
  EXPECT_EQ(ui::Mouse.buttonCount, 0);
  ui::MouseEnableCursor();
  ui::MouseHideCursor();
  ui::MouseShutdown();
  screen_.keyboard->keys.push_back(ui::kKeyEnter);
  ui::PollEvent();
  EXPECT_EQ(ui::CurrentEvent.kind, ui::kEventKey);
  EXPECT_EQ(ui::CurrentEvent.code, ui::kKeyEnter);
  EXPECT_EQ(ui::MouseGetButtons(), 0);
}

TEST_F(InputTest, ADriverThatDoesNotAnswerIsLeftAlone) {
  auto mouse = std::make_unique<fakes::FakeMouseDriver>();
  mouse->present = false;
  // Ownership moves to the machine below, so this plain pointer is kept to read the call log
  // afterwards.
  fakes::FakeMouseDriver* driver = mouse.get();
  fake_.machine().mouse = std::move(mouse);
  ui::Mouse = {};
  ui::MouseStartup();
  ui::MouseEnableCursor();
  ui::PollEvent();
  EXPECT_EQ(ui::Mouse.mousePresent, 0);
  // The unanswered reset has to stay the sole call, even after the enable and the poll.
  EXPECT_EQ(driver->calls, std::vector<int>{fakes::kMouseReset});
}

TEST_F(InputTest, OnlyAWaitingPollRests) {
  ui::PollEvent(ui::PollMode::kBusy);
  EXPECT_TRUE(fake_.clock().delays.empty());
  ui::PollEvent(ui::PollMode::kWaiting);  // rests until input comes, at most 100 ms
  EXPECT_EQ(fake_.clock().delays, std::vector<std::uint32_t>{100});
  screen_.keyboard->keys.push_back(ui::kKeyEnter);
  ui::PollEvent(ui::PollMode::kWaiting);  // found something: no rest
  EXPECT_EQ(fake_.clock().delays.size(), 1u);
}

}  // namespace
