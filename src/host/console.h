// The text screen: clear, cursor position, write a line. Texts are Mazovia; the Linux
// implementation writes UTF-8 to the terminal and positions only on a terminal.
//
// An implementation provides the three calls on an 80 x 25 screen counted from 1, takes
// any bytes (a text is never refused or cut), and loses output it cannot deliver (a
// closed pipe) without failing the caller.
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
};

}  // namespace host
