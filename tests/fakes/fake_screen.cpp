/*
 * Plays the devices a screen program talks to: tests queue keys, move the mouse or arm an XMS
 * failure, and the program's own calls use up that script. The mouse and XMS overrides log a call
 * before acting on it, even one that then fails. InstallScreenFakes moves the set into the machine
 * and returns raw pointers, good only while the machine keeps those services.
 */
#include "fakes/fake_screen.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace fakes {

std::uint16_t FakeKeyboard::ReadKey() {
  if (keys.empty()) return 0;
  const std::uint16_t key = keys.front();
  keys.pop_front();
  return key;
}

std::uint16_t FakeMouseDriver::Reset(std::uint16_t& count) {
  calls.push_back(kMouseReset);
  if (!present) return 0;
  count = buttons;
  return 0xFFFF;
}

// Returns at once when a key is queued; otherwise the whole wait goes to the installed clock.
void FakeKeyboard::WaitForInput(std::uint32_t ms) {
  if (keys.empty()) host::clock().DelayMs(ms);
}

host::MouseStatus FakeMouseDriver::PositionAndButtons() {
  calls.push_back(kMousePosition);
  return status;
}

void FakeMouseDriver::ReadMotionCounters(std::int16_t& dx, std::int16_t& dy) {
  calls.push_back(kMouseMotion);
  dx = motion_dx;
  dy = motion_dy;
  // Reading empties the counters: moves of 3 and 4 read as 7, then as 0.
  motion_dx = motion_dy = 0;
}

void FakeMouseDriver::SetEventHandler(std::uint16_t new_mask, host::MouseEventHandler new_handler) {
  calls.push_back(kMouseHandler);
  mask = new_mask;
  // A zero mask removes the handler, so FireHandler does nothing either.
  handler = new_mask ? new_handler : nullptr;
}

std::uint16_t FakeMouseDriver::StateBufferSize() {
  calls.push_back(kMouseStateSize);
  return static_cast<std::uint16_t>(state.size());
}

void FakeMouseDriver::SaveState(std::uint8_t* buffer) {
  calls.push_back(kMouseSaveState);
  // The buffer must hold StateBufferSize() bytes, 8 by default.
  std::copy(state.begin(), state.end(), buffer);
}

void FakeMouseDriver::RestoreState(const std::uint8_t* buffer) {
  calls.push_back(kMouseRestoreState);
  restored.assign(buffer, buffer + state.size());
}

void FakeMouseDriver::MoveTo(std::int16_t x, std::int16_t y) {
  // Taken before status changes: from x 10 to 25 adds 15 to any motion not yet read.
  motion_dx = static_cast<std::int16_t>(motion_dx + x - status.x);
  motion_dy = static_cast<std::int16_t>(motion_dy + y - status.y);
  status.x = x;
  status.y = y;
  if (handler && (mask & 1)) handler();
}

void FakeMouseDriver::SetButtons(std::uint8_t new_buttons) {
  // Event bits: left down 1, left up 2, right down 3, right up 4, middle down 5, up 6.
  std::uint16_t events = 0;
  for (int button = 0; button < 3; ++button) {
    const bool was = status.buttons & (1 << button), is = new_buttons & (1 << button);
    // Pressing the right button (1) sets bit 3, value 8; releasing it sets bit 4, value 16.
    if (was != is) events |= static_cast<std::uint16_t>(1 << (1 + 2 * button + (is ? 0 : 1)));
  }
  // Stored before the handler runs, so it sees the new buttons; several changes at once make one
  // call.
  status.buttons = new_buttons & 7;
  if (handler && (mask & events)) handler();
}

void FakeMouseDriver::FireHandler() {
  if (handler) handler();
}

int FakeMouseDriver::CallCount(int function) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), function));
}

bool FakeXms::Allocate(std::uint16_t kilobytes, std::uint16_t& handle, std::uint8_t& error) {
  calls.push_back(0x09);
  allocated_kilobytes.push_back(kilobytes);
  if (fail_next_allocate) {
    error = std::exchange(fail_next_allocate, 0);
    return false;
  }
  return host::XmsMemory::Allocate(kilobytes, handle, error);
}

bool FakeXms::Free(std::uint16_t handle, std::uint8_t& error) {
  calls.push_back(0x0A);
  // Logged even when the base class refuses the handle.
  freed_handles.push_back(handle);
  return host::XmsMemory::Free(handle, error);
}

bool FakeXms::Move(const host::XmsMove& move, std::uint8_t& error) {
  calls.push_back(0x0B);
  moves.push_back(move);
  if (fail_next_move) {
    error = std::exchange(fail_next_move, 0);
    return false;
  }
  return host::XmsMemory::Move(move, error);
}

ScreenFakes InstallScreenFakes(host::Machine& machine, const ScreenFakesOptions& options) {
  ScreenFakes fakes;
  auto vectors = std::make_unique<FakeVectors>();
  fakes.vectors = vectors.get();
  // The framebuffer gets a raw pointer to the vectors, which moving the unique_ptr below leaves
  // valid.
  auto video = std::make_unique<host::Framebuffer>(fakes.vectors);
  video->Start();
  fakes.video = video.get();
  auto keyboard = std::make_unique<FakeKeyboard>();
  fakes.keyboard = keyboard.get();
  auto speaker = std::make_unique<FakeSpeaker>();
  fakes.speaker = speaker.get();
  machine.vectors = std::move(vectors);
  machine.video = std::move(video);
  machine.keyboard = std::move(keyboard);
  machine.speaker = std::move(speaker);
  // Cleared first, so an option that is off leaves no driver from before.
  machine.mouse.reset();
  machine.xms.reset();
  if (options.mouse) {
    auto mouse = std::make_unique<FakeMouseDriver>();
    fakes.mouse = mouse.get();
    machine.mouse = std::move(mouse);
  }
  if (options.xms) {
    auto xms = std::make_unique<FakeXms>(options.xms_kilobytes);
    fakes.xms = xms.get();
    machine.xms = std::move(xms);
  }
  return fakes;
}

}  // namespace fakes
