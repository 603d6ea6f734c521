// Watching a program started with Drive::Start: whether it has ended, the CPU it used,
// a bounded wait for its end, its process when it runs under script(1), and the
// terminal settings that script's shell printed around it.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <ios>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"

namespace e2e {

// A file of /proc: empty when the process has gone meanwhile, whose files then fail to
// read (ESRCH), which the stream reports by throwing.
inline std::string ReadProcFile(const fs::path& path) {
  try {
    return ReadFile(path);
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

// The process has ended (a zombie until Finish reaps it).
inline bool Ended(pid_t pid) {
  const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || stat.substr(close + 2, 1) == "Z";
}

// The field of /proc/PID/stat with that number (counted from 1, as proc(5) does).
inline std::string StatField(pid_t pid, int number) {
  const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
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
    if (ReadProcFile(entry.path() / "comm") != "zarysek\n") continue;
    for (pid_t up = pid; up > 1;) {
      up = std::stoi("0" + StatField(up, 4));
      if (up == ancestor) return pid;
    }
  }
  return 0;
}

// The lines of `stty -g`: colon-separated hexadecimal fields.
inline std::vector<std::string> TerminalSettings(const std::string& output) {
  std::vector<std::string> found;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::count(line.begin(), line.end(), ':') >= 10 &&
        std::all_of(line.begin(), line.end(), [](char c) { return c == ':' || isxdigit(c); }))
      found.push_back(line);
  }
  return found;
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
