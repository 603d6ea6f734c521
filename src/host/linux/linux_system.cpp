// Dos, Pic, Clock and Console of the Linux machine.
#include <unistd.h>

#include <chrono>
#include <climits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/linux/linux_console.h"
#include "host/linux/linux_dos.h"
#include "host/linux/linux_machine.h"
#include "host/machine.h"

namespace host {

namespace {

// No process may touch the real controller: the mask register is only remembered.
class EmulatedPic : public Pic {
 public:
  std::uint8_t ReadMask() override { return mask_; }
  void WriteMask(std::uint8_t mask) override { mask_ = mask; }

 private:
  // Reads give 0 until the first WriteMask.
  std::uint8_t mask_ = 0;
};

// Time counts from this object's construction on the monotonic clock, so a change of the system
// date neither jumps it nor turns it back.
class SteadyClock : public Clock {
 public:
  void DelayMs(std::uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  std::uint64_t Milliseconds() override {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

std::string WorkingDirectory() {
  char path[PATH_MAX];
  // getcwd fails when the directory was removed or its path does not fit; the root then stands in,
  // so the result is never empty.
  return getcwd(path, sizeof path) ? std::string(path) : std::string("/");
}

}  // namespace

void AddLinuxSystemServices(Machine& machine, int argc, char** argv) {
  // Copies the arguments, argv[0] included.
  std::vector<std::string> args(argv, argv + argc);
  auto dos =
      std::make_unique<LinuxDos>(DriveTableFromEnvironment(), WorkingDirectory(), std::move(args));
  // Must come before the move below, which leaves `dos` null. A list that is present but empty is
  // still passed on; without one ShowOnly is not called.
  if (const std::optional<std::vector<std::string>> only = ShownOnlyFromEnvironment())
    dos->ShowOnly(*only);
  machine.dos = std::move(dos);
  machine.pic = std::make_unique<EmulatedPic>();
  machine.clock = std::make_unique<SteadyClock>();
  machine.console = MakeLinuxConsole();
}

}  // namespace host
