// When the screen's texts are mirrored to standard error.
#include "host/linux/linux_console.h"

#include <gtest/gtest.h>

namespace {

TEST(MirrorWanted, Table) {
  struct Row {
    const char* name;
    // Filled by position: forcing value, screen asked for, X display, Wayland display, is a
    // terminal; nullptr means unset.
    host::MirrorEnvironment environment;
    bool wanted;
  };
  // Forcing with "1" wins even without a terminal; otherwise a terminal is required, then the
  // screen asked for outranks any display. Empty strings count as unset.
  const Row rows[] = {
      {"forced, not a terminal", {"1", "window", ":0", nullptr, false}, true},
      {"not a terminal", {nullptr, "headless", nullptr, nullptr, false}, false},
      {"headless asked for", {nullptr, "headless", ":0", nullptr, true}, true},
      {"window asked for", {nullptr, "window", nullptr, nullptr, true}, false},
      {"unset, no display", {nullptr, nullptr, nullptr, nullptr, true}, true},
      {"unset, empty display", {nullptr, "", "", "", true}, true},
      {"unset, X display", {nullptr, nullptr, ":0", nullptr, true}, false},
      {"unset, Wayland", {nullptr, nullptr, nullptr, "wayland-0", true}, false},
      {"mirror 0 is not forcing", {"0", nullptr, ":0", nullptr, true}, false},
  };
  for (const Row& row : rows) {
    // EXPECT_EQ prints only two booleans, so the trace tells which row failed.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(host::MirrorWanted(row.environment), row.wanted);
  }
}

}  // namespace
