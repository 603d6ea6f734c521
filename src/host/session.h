// The session around the emulated machine: what the machine's BIOS-shaped services do
// not say. The picture drawn is shown in a window or nowhere, kept as screenshots, and
// mirrored as text lines for an operator who only has a terminal; and the host knows
// whether input can still come at all.
//
// An implementation provides the calls below without ever waiting on a display or an
// operator: Pump and PresentNow show the framebuffer the Video draws into (or nothing,
// headless), Pixel reads that framebuffer, Screenshot and Mirror do nothing when not
// asked for, and InputEnded turns true once and stays so.
#pragma once

#include <string_view>

namespace host {

class Session {
 public:
  virtual ~Session() = default;

  // The graphical screen is up (started and not closed).
  virtual bool ScreenShown() const = 0;
  // Screen-absolute pixel (colour index 0..15), for tests and screenshots.
  virtual int Pixel(int x, int y) const = 0;
  // Shows what was drawn (rate-limited; never waits on the display) and serves the
  // window's events. Called by the input polls and the progress updates.
  virtual void Pump() = 0;
  // Shows what was drawn now, whatever the rate: a dialog's chosen button, pressed,
  // before the dialog closes; a progress window's last state.
  virtual void PresentNow() = 0;
  // Saves a numbered PNG screenshot when ZARYSEK_SCREENSHOTS names a directory.
  virtual void Screenshot() = 0;

  // Mirrors a text of the graphical screen (title block, progress, dialogs) for an
  // operator who only has the terminal: a plain UTF-8 line on standard error when the
  // screen is headless and standard error is a terminal (or mirroring was forced).
  virtual void Mirror(std::string_view mazovia) = 0;

  // True once no key can ever come again (standard input has ended, the window was
  // closed). What the program makes of that is its own affair.
  virtual bool InputEnded() = 0;
};

}  // namespace host
