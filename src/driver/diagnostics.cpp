#include "driver/diagnostics.h"

#include <string>

#include "base/mazovia.h"
#include "base/text.h"
#include "driver/error_exit.h"
#include "host/machine.h"
#include "runtime/boot_log.h"
#include "runtime/exit.h"
#include "runtime/library_state.h"
#include "ui/graphics.h"
#include "ui/input.h"

namespace driver {

namespace {

void LogMemory() {
  const auto free = static_cast<std::int64_t>(host::dos().MemAvail());
  runtime::LogBootLine("Dostepna pamiec RAM: " + base::NumberText(free, 8) + " B");
}

// The graphics driver and the small stroked font are part of the program (the host's
// framebuffer and fonts): there is nothing to register before the start.
void StartScreen() {
  host::console().Clear();
  if (ui::StartGraphics() != host::kGraphOk)
    runtime::FatalError(base::Mz("Nie mozna uruchomic trybu graficznego !"));
  const host::Video& video = host::video();
  runtime::LogBootLine("Rozdzielczosc ekranu: " + base::NumberText(video.MaxX() + 1, 4) + "x" +
                       base::NumberText(video.MaxY() + 1, 3));
}

void StartMouse() {
  runtime::IdleHook = runtime::NoIdle;
  ui::MouseStartup();
  runtime::LogBootLine(std::string("Myszka: ") + (ui::Mouse.mousePresent ? "jest" : "nie ma") +
                       ", przyciskow: " + base::NumberText(ui::Mouse.buttonCount, 1));
}

}  // namespace

void StartupDiagnostics() {
  InstallErrorExitProcedure();
  host::dos().SetCtrlBreak(false);
  LogMemory();
  StartScreen();
  StartMouse();
}

}  // namespace driver
