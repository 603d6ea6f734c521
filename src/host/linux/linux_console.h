// The text screen on the process's terminal: Mazovia text leaves as UTF-8 lines on
// standard output; clearing and positioning use ANSI sequences only on a terminal.
#pragma once

#include <memory>
#include <string_view>

#include "host/console.h"

namespace host {

struct MirrorEnvironment {
  const char* mirror = nullptr;   // ZARYSEK_MIRROR
  const char* video = nullptr;    // ZARYSEK_VIDEO
  const char* display = nullptr;  // DISPLAY
  const char* wayland = nullptr;  // WAYLAND_DISPLAY
  bool stderr_is_terminal = false;
};

// Mirror lines go to standard error when forced (ZARYSEK_MIRROR=1), or when standard
// error is a terminal and the screen is headless (asked for, or no display to open).
bool MirrorWanted(const MirrorEnvironment& environment);
MirrorEnvironment MirrorEnvironmentOfProcess();

std::unique_ptr<Console> MakeLinuxConsole();

}  // namespace host
