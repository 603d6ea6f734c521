// Watching a program started with Drive::Start: whether it has ended, the CPU it used,
// a bounded wait for its end, and its process when it runs under script(1).
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "program_run.h"

namespace e2e {

// The process has ended (a zombie until Finish reaps it).
inline bool Ended(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || stat.substr(close + 2, 1) == "Z";
}

// The field of /proc/PID/stat with that number (counted from 1, as proc(5) does).
inline std::string StatField(pid_t pid, int number) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return "";
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; fields >> field; ++i)
    if (i == number) return field;
  return "";
}

// User and system clock ticks the process has used.
inline long CpuTicks(pid_t pid) {
  return std::stol("0" + StatField(pid, 14)) + std::stol("0" + StatField(pid, 15));
}

// The program's own process under `ancestor` (script and its shell stand between).
inline pid_t ProgramUnder(pid_t ancestor) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (ReadFile(entry.path() / "comm") != "zarysek\n") continue;
    for (pid_t up = pid; up > 1;) {
      up = std::stoi("0" + StatField(up, 4));
      if (up == ancestor) return pid;
    }
  }
  return 0;
}

// Ends a program that would not end by itself, so that the test fails instead of hanging.
inline RunResult FinishWithin(const Drive& drive, pid_t program, int seconds) {
  for (int tries = 0; tries < seconds * 20 && !Ended(program); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!Ended(program)) {
    ADD_FAILURE() << "the program did not end";
    kill(program, SIGKILL);
  }
  return drive.Finish(program);
}

}  // namespace e2e
