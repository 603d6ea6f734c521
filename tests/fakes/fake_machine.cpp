/*
 * Builds a machine of fakes, hands it to the scope that installs it, and keeps typed pointers to
 * its services for the test. The session looks its services up by dynamic_cast at each call, so a
 * video or keyboard put in later is found, and one of another type counts as absent.
 */
#include "fakes/fake_machine.h"

#include "fakes/fake_screen.h"

namespace fakes {

namespace {

std::unique_ptr<host::Machine> MakeFakeMachine() {
  auto machine = std::make_unique<host::Machine>();
  machine->dos = std::make_unique<FakeDos>();
  machine->pic = std::make_unique<FakePic>();
  machine->clock = std::make_unique<FakeClock>();
  machine->console = std::make_unique<FakeConsole>();
  // The session keeps a reference, so the machine must stay at this heap address.
  machine->session = std::make_unique<FakeSession>(*machine);
  return machine;
}

}  // namespace

host::Framebuffer* FakeSession::Screen() const {
  return dynamic_cast<host::Framebuffer*>(machine_.video.get());
}

bool FakeSession::ScreenShown() const {
  return machine_.video && machine_.video->Started();
}

int FakeSession::Pixel(int x, int y) const {
  return Screen() ? Screen()->Pixel(x, y) : 0;
}

void FakeSession::Pump() {
  if (Screen()) Screen()->Pump();
}

void FakeSession::PresentNow() {
  if (Screen()) Screen()->PresentNow();
}

void FakeSession::Screenshot() {
  if (Screen()) Screen()->Screenshot();
}

void FakeSession::Mirror(std::string_view mazovia) {
  if (auto* console = dynamic_cast<FakeConsole*>(machine_.console.get())) console->Mirror(mazovia);
}

bool FakeSession::InputEnded() {
  auto* keyboard = dynamic_cast<FakeKeyboard*>(machine_.keyboard.get());
  return !keyboard || keyboard->Exhausted();
}

// The casts rely on the types MakeFakeMachine chose; the pointers do not follow a service replaced
// later.
FakeMachine::FakeMachine()
    : scope_(MakeFakeMachine()),
      machine_(&host::CurrentMachine()),
      dos_(static_cast<FakeDos*>(machine_->dos.get())),
      pic_(static_cast<FakePic*>(machine_->pic.get())),
      clock_(static_cast<FakeClock*>(machine_->clock.get())),
      console_(static_cast<FakeConsole*>(machine_->console.get())) {}

}  // namespace fakes
