#include "host/linux/terminal_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string_view>

#include "host/key_mapping.h"
#include "host/machine.h"

namespace host {

namespace {

// Written once before raw mode is switched on, read by RestoreTerminal at any time.
struct termios saved_termios;
volatile std::sig_atomic_t raw_fd = -1;

// SIGINT, SIGTERM, SIGHUP and SIGQUIT are the operator's stop, which ends the run normally.
constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE};

void RestoreAndReraise(int signal_number) {
  RestoreTerminal();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Only where nobody else handles the signal: their handler is theirs to keep.
void RestoreOnFatalSignals() {
  for (int signal_number : kFatalSignals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RestoreAndReraise;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

// True when the terminal is now raw.
bool MakeRaw(int fd) {
  if (!isatty(fd) || tcgetattr(fd, &saved_termios) != 0) return false;
  struct termios raw = saved_termios;
  // Output processing stays on: the console's lines keep their line ends.
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return false;
  raw_fd = fd;
  std::atexit(RestoreTerminal);
  RestoreOnFatalSignals();
  return true;
}

}  // namespace

void RestoreTerminal() {
  const int fd = raw_fd;
  if (fd < 0) return;
  tcsetattr(fd, TCSANOW, &saved_termios);
  raw_fd = -1;
}

void TerminalKeys::Fill() {
  if (fd_ < 0) return;
  if (!started_) {
    started_ = true;
    terminal_ = MakeRaw(fd_);
    if (terminal_) interrupt_ = static_cast<char>(saved_termios.c_cc[VINTR]);
  }
  if (ended_) return;
  std::string bytes;
  for (;;) {
    struct pollfd ready {
      fd_, POLLIN, 0
    };
    if (poll(&ready, 1, 0) <= 0) break;
    char chunk[256];
    const ssize_t got = read(fd_, chunk, sizeof chunk);
    if (got <= 0) {  // end of input, a hang-up or a descriptor that cannot be read
      ended_ = true;
      break;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
    if (bytes.size() >= 4096) break;  // the rest on the next call
  }
  std::string_view rest = bytes;
  while (!rest.empty()) {
    // The raw terminal sends no signal for the interrupt key: it is the stop all the same.
    if (terminal_ && interrupt_ != 0 && rest[0] == interrupt_) {
      RaiseOperatorStop();
      rest.remove_prefix(1);
      continue;
    }
    const TerminalKey key =
        DecodeTerminalKey(rest, terminal_ ? KeySource::kTerminal : KeySource::kPipe);
    if (key.code) keys_.push_back(key.code);
    rest.remove_prefix(key.consumed);
  }
}

void TerminalKeys::Wait(std::uint32_t ms) {
  if (Available() || ended_) return;
  struct pollfd ready {
    fd_, POLLIN, 0
  };
  poll(&ready, 1, static_cast<int>(ms));  // EINTR: a stop signal, looked at by the caller
}

bool TerminalKeys::Available() {
  if (keys_.empty()) Fill();
  return !keys_.empty();
}

std::uint16_t TerminalKeys::Read() {
  if (!Available()) return 0;
  const std::uint16_t key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace host
