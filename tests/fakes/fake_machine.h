// A machine of fakes for one test's scope: FakeDos, FakePic, FakeClock and FakeConsole
// are installed on construction and the previous machine comes back on destruction.
// Tests that need more services put their fakes into machine() before using them:
//   fakes::FakeMachine fake;
//   fake.machine().video = std::make_unique<MyFakeVideo>();
#pragma once

#include <memory>

#include "fakes/fake_dos.h"
#include "fakes/simple_fakes.h"
#include "host/machine.h"

namespace fakes {

class FakeMachine {
 public:
  FakeMachine();
  FakeMachine(const FakeMachine&) = delete;
  FakeMachine& operator=(const FakeMachine&) = delete;

  host::Machine& machine() { return *machine_; }
  FakeDos& dos() { return *dos_; }
  FakePic& pic() { return *pic_; }
  FakeClock& clock() { return *clock_; }
  FakeConsole& console() { return *console_; }

 private:
  host::ScopedMachine scope_;  // first: the services below live in the machine it installs
  host::Machine* machine_;
  FakeDos* dos_;
  FakePic* pic_;
  FakeClock* clock_;
  FakeConsole* console_;
};

}  // namespace fakes
