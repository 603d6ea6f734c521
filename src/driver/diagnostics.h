// The start-up diagnostics: the platform checked and started in a fixed order, and
// what was found written to the boot log.
#pragma once

namespace driver {

// In order: ErrorExitProcedure installed and Ctrl-Break checking off; the free memory
// logged; the graphics driver and font registered (failing: the end with error number
// 1), the text screen cleared, graphics started (failing: FatalError), the resolution
// logged and vector 0x1F pointed at the program's glyphs; IdleHook set to do nothing,
// the mouse started and its presence and buttons logged.
void StartupDiagnostics();

}  // namespace driver
