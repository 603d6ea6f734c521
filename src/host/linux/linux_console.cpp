/*
 * Writes Mazovia text to standard output as UTF-8 lines, and clears or positions the screen with
 * escape sequences. Whether standard output is a terminal and whether lines are mirrored to
 * standard error are settled once, when the console is made.
 */
#include "host/linux/linux_console.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/mazovia.h"

namespace host {

namespace {

// A variable that is set but empty counts as not set.
bool Set(const char* value) {
  return value && *value;
}

void WriteUtf8Line(std::FILE* stream, std::string_view mazovia) {
  const std::string line = base::MazoviaToUtf8(mazovia) + "\n";
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

class LinuxConsole : public Console {
 public:
  LinuxConsole()
      : stdout_is_terminal_(isatty(STDOUT_FILENO) == 1),
        mirror_(MirrorWanted(MirrorEnvironmentOfProcess())) {}

  void Clear() override {
    if (stdout_is_terminal_) Put("\x1b[2J\x1b[H");
  }
  // The sequence counts rows and columns from 1, and the arguments go out unchanged.
  void SetCursor(int row, int column) override {
    if (stdout_is_terminal_)
      Put("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
  }
  void WriteLine(std::string_view mazovia) override { WriteUtf8Line(stdout, mazovia); }
  void Mirror(std::string_view mazovia) override {
    if (mirror_) WriteUtf8Line(stderr, mazovia);
  }

 private:
  static void Put(const std::string& sequence) {
    std::fwrite(sequence.data(), 1, sequence.size(), stdout);
    std::fflush(stdout);
  }
  bool stdout_is_terminal_;
  bool mirror_;
};

}  // namespace

// The order of the checks matters. A mirror value other than 1 does not turn mirroring off, and a
// video value that is set decides before the display variables are looked at.
bool MirrorWanted(const MirrorEnvironment& environment) {
  if (environment.mirror && std::string_view(environment.mirror) == "1") return true;
  if (!environment.stderr_is_terminal) return false;
  if (Set(environment.video)) return std::string_view(environment.video) == "headless";
  return !Set(environment.display) && !Set(environment.wayland);
}

MirrorEnvironment MirrorEnvironmentOfProcess() {
  return {std::getenv("ZARYSEK_MIRROR"), std::getenv("ZARYSEK_VIDEO"), std::getenv("DISPLAY"),
          std::getenv("WAYLAND_DISPLAY"), isatty(STDERR_FILENO) == 1};
}

std::unique_ptr<Console> MakeLinuxConsole() {
  return std::make_unique<LinuxConsole>();
}

}  // namespace host
