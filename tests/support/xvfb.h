// An Xvfb server for a test's scope on a display it picks itself (-displayfd), so that
// tests running in parallel never share or race for a display number. It never resets:
// an X server by default starts afresh when its last client leaves, and a client that
// connects in that moment is refused, so a test opening a window just after another
// closed one would find no display.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace support {

class XvfbServer {
 public:
  // screen: "WIDTHxHEIGHTxDEPTH". running() tells whether the server came up.
  explicit XvfbServer(const std::string& screen) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    server_ = fork();
    if (server_ == 0) {
      dup2(fds[1], 3);  // a fixed number that survives the exec
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(126);
    }
    close(fds[1]);
    // Xvfb writes the display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (server_ > 0 && poll(&p, 1, 10000) == 1) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      Stop();
      return;
    }
    display_ = ":" + number;
  }
  ~XvfbServer() { Stop(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool running() const { return server_ > 0 && !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  void Stop() {
    if (server_ <= 0) return;
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
    server_ = 0;
  }
  pid_t server_ = 0;
  std::string display_;
};

}  // namespace support
