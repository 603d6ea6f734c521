// A machine of fakes for one test's scope: FakeDos, FakePic, FakeClock, FakeConsole and
// FakeSession are installed on construction and the previous machine comes back on
// destruction.
// Tests that need more services put their fakes into machine() before using them:
//   fakes::FakeMachine fake;
//   fake.machine().video = std::make_unique<MyFakeVideo>();
#pragma once

#include <memory>

#include "fakes/fake_dos.h"
#include "fakes/simple_fakes.h"
#include "host/emulation/framebuffer.h"
#include "host/machine.h"

namespace fakes {

// The session over whatever the machine holds when asked: the picture of a framebuffer
// video (none: nothing shown, pixels 0), mirror lines into a FakeConsole's log, and the
// end of a FakeKeyboard's keys (no keyboard: input has ended).
class FakeSession : public host::Session {
 public:
  explicit FakeSession(host::Machine& machine) : machine_(machine) {}
  bool ScreenShown() const override;
  int Pixel(int x, int y) const override;
  void Pump() override;
  void PresentNow() override;
  void Screenshot() override;
  void Mirror(std::string_view mazovia) override;
  bool InputEnded() override;

 private:
  host::Framebuffer* Screen() const;
  host::Machine& machine_;
};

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
