// The mouse driver functions of interrupt 0x33 that the program calls. A machine
// without a mouse driver has no MouseDriver at all (host::mouse() is null).
//
// An implementation provides the functions below with the driver's meanings: positions
// in screen pixels of the 640 x 480 picture (wherever the window shows it), the cursor
// shown and hidden, the event handler called for the events of its mask, and a state
// that a restore after a save gives back whole.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

struct MouseStatus {
  std::int16_t x = 0, y = 0;
  std::uint8_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};

using MouseEventHandler = void (*)();

class MouseDriver {
 public:
  virtual ~MouseDriver() = default;
  // 0x00: non-zero status when present; the number of buttons.
  virtual std::uint16_t Reset(std::uint16_t& buttons) = 0;
  virtual void ShowCursor() = 0;                                            // 0x01
  virtual void HideCursor() = 0;                                            // 0x02
  virtual MouseStatus PositionAndButtons() = 0;                             // 0x03
  virtual void ReadMotionCounters(std::int16_t& dx, std::int16_t& dy) = 0;  // 0x0B
  // 0x0C: the handler is called for the events in the mask (bit 0 moved, 1 left down,
  // 2 left up, 3 right down, 4 right up, 5 middle down, 6 middle up); mask 0 removes it.
  virtual void SetEventHandler(std::uint16_t mask, MouseEventHandler handler) = 0;
  virtual std::uint16_t StateBufferSize() = 0;                // 0x15
  virtual void SaveState(std::uint8_t* buffer) = 0;           // 0x16
  virtual void RestoreState(const std::uint8_t* buffer) = 0;  // 0x17
};

}  // namespace host
