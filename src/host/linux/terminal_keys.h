// Keys of a session without a window: from the terminal, read raw (no echo, no line
// buffering; the interrupt key, Ctrl+C, is the operator's stop), or, when standard input
// is not a terminal, its bytes in order. Nothing here blocks but Wait. Keys read from
// no descriptor at all (a negative one) have ended from the start: standard input is
// then never touched, as ZARYSEK_KEYS=none asks.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace host {

// Puts the terminal back as it was before keys were read raw from it. Safe from a
// signal handler and more than once; also run at exit and on fatal signals.
void RestoreTerminal();

class TerminalKeys {
 public:
  explicit TerminalKeys(int fd = 0) : fd_(fd), ended_(fd < 0) {}
  bool Available();
  std::uint16_t Read();  // 0 when none
  // Standard input has ended and every key of it was read.
  bool Ended() { return ended_ && keys_.empty(); }
  // Rests until input comes or has ended, at most `ms` (a signal cuts it short).
  void Wait(std::uint32_t ms);

 private:
  void Fill();

  int fd_;
  bool started_ = false;
  bool terminal_ = false;  // keys typed on a terminal, read raw
  char interrupt_ = 0;     // the terminal's interrupt character
  bool ended_ = false;
  std::deque<std::uint16_t> keys_;
};

}  // namespace host
