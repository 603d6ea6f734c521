// The text screen: clear, cursor position, write a line. Texts are Mazovia; the Linux
// implementation writes UTF-8 to the terminal and positions only on a terminal.
#pragma once

#include <string_view>

namespace host {

class Console {
 public:
  virtual ~Console() = default;
  virtual void Clear() = 0;
  // Rows and columns count from 1, as on the 80 x 25 text screen.
  virtual void SetCursor(int row, int column) = 0;
  virtual void WriteLine(std::string_view mazovia) = 0;
  // Mirrors a text of the graphical screen (title block, progress, dialogs) for an
  // operator who only has the terminal: a plain UTF-8 line on standard error when the
  // screen is headless and standard error is a terminal (or mirroring was forced).
  virtual void Mirror(std::string_view mazovia) = 0;
};

}  // namespace host
