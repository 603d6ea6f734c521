// Runs the built program in a temporary host directory that stands in for drive C,
// with the environment a test gives, optionally on a pseudo-terminal (through
// script(1)) so that the console's cursor positioning shows in the output.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of a CR LF text file.
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

struct RunResult {
  int exit_code = -1;  // -1: ended by a signal
  std::string output;  // standard output and standard error, UTF-8
};

struct RunOptions {
  std::map<std::string, std::string> environment;  // on top of headless, drive C the root
  bool terminal = false;                           // on a pseudo-terminal
  std::string input = "/dev/null";                 // standard input (not on a terminal)
};

class Drive {
 public:
  Drive() {
    std::string pattern = (fs::temp_directory_path() / "zarysek-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    root_ = pattern;
  }
  ~Drive() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  Drive(const Drive&) = delete;
  Drive& operator=(const Drive&) = delete;

  const fs::path& root() const { return root_; }
  void CopyLibrary() const {
    fs::copy_file(fs::path(ZARYSEK_BIN_DIR) / "DAZ_ADE2.BIN", root_ / "DAZ_ADE2.BIN");
  }
  void File(const std::string& name, const std::string& bytes) const {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }

  // Starts the program; Finish waits for it. Run does both.
  pid_t Start(const RunOptions& options = {}) const {
    const std::string program = std::string(ZARYSEK_BIN_DIR) + "/zarysek";
    const pid_t child = fork();
    if (child != 0) return child;
    const int in = open(options.input.c_str(), O_RDONLY);
    const int out = open(OutputFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || chdir(root_.c_str()) != 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    setenv("ZARYSEK_DRIVE_C", root_.c_str(), 1);
    setenv("ZARYSEK_VIDEO", "headless", 1);
    unsetenv("ZARYSEK_SCREENSHOTS");
    unsetenv("ZARYSEK_TEST_FAULT");
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    if (options.terminal) {
      // script runs the program on a fresh pseudo-terminal and passes its output on;
      // the stty lines around it show whether the terminal was left as it was found.
      const std::string command = "stty -g; " + program + "; echo exit=$?; stty -g";
      execl("/usr/bin/script", "script", "-qec", command.c_str(), "/dev/null",
            static_cast<char*>(nullptr));
    } else {
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    }
    _exit(126);
  }

  RunResult Finish(pid_t child) const {
    RunResult result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
      result.exit_code = WEXITSTATUS(status);
    result.output = ReadFile(OutputFile());
    fs::remove(OutputFile());
    return result;
  }

  RunResult Run(const RunOptions& options = {}) const { return Finish(Start(options)); }

 private:
  fs::path OutputFile() const { return root_.parent_path() / (root_.filename().string() + ".out"); }
  fs::path root_;
};

}  // namespace e2e
