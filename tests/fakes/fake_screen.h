// Fakes of the screen-side services: a scripted keyboard, a mouse driver with scripted
// position and buttons and a log of the functions called, an XMS driver over host
// memory with a call log and settable failures, a speaker that logs its tones, and a
// plain vector holder. The video fake is the real framebuffer, headless.
//
//   fakes::FakeMachine fake;
//   fakes::ScreenFakes screen = fakes::InstallScreenFakes(fake.machine());
//   screen.keyboard->keys.push_back(0x011B);
//   screen.mouse->Press(1);  // fires the program's handler when its mask allows
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "host/emulation/framebuffer.h"
#include "host/emulation/xms_memory.h"
#include "host/machine.h"

namespace fakes {

class FakeKeyboard : public host::Keyboard {
 public:
  bool KeyAvailable() override {
    ++available_calls;
    return !keys.empty();
  }
  std::uint16_t ReadKey() override;  // 0 when empty (a caller that did not ask first)
  bool Exhausted() override { return ends && keys.empty(); }
  // Nothing comes while a test waits: the rest is virtual time.
  void WaitForInput(std::uint32_t ms) override;

  std::deque<std::uint16_t> keys;
  // Like standard input that has ended once the keys run out, so that a waiting dialog
  // takes Enter; false: nobody answers until keys come (the clock's patience ends that).
  bool ends = true;
  int available_calls = 0;
};

// Function numbers of interrupt 0x33, as logged in FakeMouseDriver::calls.
enum MouseFunction : int {
  kMouseReset = 0x00,
  kMouseShow = 0x01,
  kMouseHide = 0x02,
  kMousePosition = 0x03,
  kMouseMotion = 0x0B,
  kMouseHandler = 0x0C,
  kMouseStateSize = 0x15,
  kMouseSaveState = 0x16,
  kMouseRestoreState = 0x17,
};

class FakeMouseDriver : public host::MouseDriver {
 public:
  std::uint16_t Reset(std::uint16_t& buttons) override;
  void ShowCursor() override { calls.push_back(kMouseShow); }
  void HideCursor() override { calls.push_back(kMouseHide); }
  host::MouseStatus PositionAndButtons() override;
  void ReadMotionCounters(std::int16_t& dx, std::int16_t& dy) override;
  void SetEventHandler(std::uint16_t mask, host::MouseEventHandler handler) override;
  std::uint16_t StateBufferSize() override;
  void SaveState(std::uint8_t* buffer) override;
  void RestoreState(const std::uint8_t* buffer) override;

  // Script: each changes the state and calls the handler when its mask has the event.
  void MoveTo(std::int16_t x, std::int16_t y);
  void SetButtons(std::uint8_t buttons);  // any change of bits 0..2
  void Press(std::uint8_t button_bits) { SetButtons(status.buttons | button_bits); }
  void Release(std::uint8_t button_bits) { SetButtons(status.buttons & ~button_bits); }
  // Calls the installed handler (if any) regardless of the mask.
  void FireHandler();
  int CallCount(int function) const;

  bool present = true;        // false: Reset answers 0
  std::uint16_t buttons = 2;  // what Reset reports
  host::MouseStatus status;   // what 0x03 reports now
  std::int16_t motion_dx = 0, motion_dy = 0;
  std::uint16_t mask = 0;
  host::MouseEventHandler handler = nullptr;
  std::vector<std::uint8_t> state{1, 2, 3, 4, 5, 6, 7, 8};  // what 0x16 saves
  std::vector<std::uint8_t> restored;                       // what 0x17 was given
  std::vector<int> calls;                                   // function numbers in order
};

// Real blocks (host::XmsMemory) with a log; `fail_next_*` makes the next call of that
// function fail with the code given (once), before it touches anything.
class FakeXms : public host::XmsMemory {
 public:
  using host::XmsMemory::XmsMemory;
  bool Allocate(std::uint16_t kilobytes, std::uint16_t& handle, std::uint8_t& error) override;
  bool Free(std::uint16_t handle, std::uint8_t& error) override;
  bool Move(const host::XmsMove& move, std::uint8_t& error) override;

  std::uint8_t fail_next_allocate = 0;
  std::uint8_t fail_next_move = 0;
  std::vector<int> calls;  // 0x09, 0x0A, 0x0B in order
  std::vector<std::uint16_t> allocated_kilobytes;
  std::vector<std::uint16_t> freed_handles;
  std::vector<host::XmsMove> moves;
};

class FakeSpeaker : public host::Speaker {
 public:
  void Sound(std::uint16_t hertz) override { tones.push_back(hertz); }
  void NoSound() override { tones.push_back(0); }
  std::vector<std::uint16_t> tones;  // 0 is a NoSound
};

class FakeVectors : public host::Vectors {
 public:
  const std::uint8_t* GlyphTable() const override { return table; }
  void SetGlyphTable(const std::uint8_t* glyphs) override {
    table = glyphs;
    ++sets;
  }
  const std::uint8_t* table = nullptr;
  int sets = 0;
};

struct ScreenFakesOptions {
  bool mouse = true;  // false: no mouse driver at all (host::mouse() is null)
  bool xms = true;    // false: no XMS driver (host::xms() is null)
  std::uint32_t xms_kilobytes = host::kDefaultXmsKilobytes;
};

// The services installed, owned by the machine.
struct ScreenFakes {
  host::Framebuffer* video = nullptr;
  FakeKeyboard* keyboard = nullptr;
  FakeMouseDriver* mouse = nullptr;  // null with options.mouse false
  FakeXms* xms = nullptr;            // null with options.xms false
  FakeVectors* vectors = nullptr;
  FakeSpeaker* speaker = nullptr;
};

// Installs a headless framebuffer (started) and the fakes above into the machine.
ScreenFakes InstallScreenFakes(host::Machine& machine, const ScreenFakesOptions& options = {});

}  // namespace fakes
