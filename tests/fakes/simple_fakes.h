// Fakes of the small host services: an emulated mask register with a log, virtual
// time, and a console that keeps what was written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/console.h"
#include "host/pic.h"

namespace fakes {

class FakePic : public host::Pic {
 public:
  std::uint8_t ReadMask() override {
    ++reads;
    return mask;
  }
  void WriteMask(std::uint8_t value) override {
    mask = value;
    writes.push_back(value);
  }
  std::uint8_t mask = 0;
  int reads = 0;
  std::vector<std::uint8_t> writes;
};

// Virtual time. A program that waits longer than kPatienceMs in all (a dialog nobody
// answers) fails its test: the delay past it throws, so the wait ends instead of going on
// forever.
class FakeClock : public host::Clock {
 public:
  static constexpr std::uint64_t kPatienceMs = 2 * 60 * 60 * 1000;  // two hours
  void DelayMs(std::uint32_t ms) override;
  std::uint64_t Milliseconds() override { return now; }
  void Advance(std::uint64_t ms) { now += ms; }
  std::uint64_t now = 0;
  std::vector<std::uint32_t> delays;
};

// Keeps every call as a line of text: "clear", "cursor R C", or the Mazovia text itself
// (WriteLine) and "mirror: " + text (Mirror).
class FakeConsole : public host::Console {
 public:
  void Clear() override { log.push_back("clear"); }
  void SetCursor(int row, int column) override {
    log.push_back("cursor " + std::to_string(row) + " " + std::to_string(column));
  }
  void WriteLine(std::string_view mazovia) override {
    log.emplace_back(mazovia);
    lines.emplace_back(mazovia);
  }
  void Mirror(std::string_view mazovia) override {
    log.push_back("mirror: " + std::string(mazovia));
  }
  std::vector<std::string> log;
  std::vector<std::string> lines;  // WriteLine texts only
};

}  // namespace fakes
