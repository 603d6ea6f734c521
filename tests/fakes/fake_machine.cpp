#include "fakes/fake_machine.h"

namespace fakes {

namespace {

std::unique_ptr<host::Machine> MakeFakeMachine() {
  auto machine = std::make_unique<host::Machine>();
  machine->dos = std::make_unique<FakeDos>();
  machine->pic = std::make_unique<FakePic>();
  machine->clock = std::make_unique<FakeClock>();
  machine->console = std::make_unique<FakeConsole>();
  return machine;
}

}  // namespace

FakeMachine::FakeMachine()
    : scope_(MakeFakeMachine()),
      machine_(&host::CurrentMachine()),
      dos_(static_cast<FakeDos*>(machine_->dos.get())),
      pic_(static_cast<FakePic*>(machine_->pic.get())),
      clock_(static_cast<FakeClock*>(machine_->clock.get())),
      console_(static_cast<FakeConsole*>(machine_->console.get())) {}

}  // namespace fakes
