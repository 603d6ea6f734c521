// Runs the built program in a temporary host directory that stands in for drive C:
// headless, from a start-up directory, with the arguments, the operator's keys and the
// environment a test gives; optionally as nobody (root reads any file whatever its mode)
// or on a pseudo-terminal (through script(1)) so that the console's cursor positioning
// shows in the output.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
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
  std::string error;   // standard error alone, when the run asked for it apart
};

// Every member has an initializer, so that a designated initializer may leave any out.
struct RunOptions {
  std::string start{};                   // start-up directory, relative to drive C
  std::vector<std::string> arguments{};  // the command line after the program
  std::string keys{};                    // standard input, then its end; none: /dev/null
  bool as_nobody = false;                // uid and gid 65534 when run by root
  std::map<std::string, std::string> environment{};  // on top of headless, drive C the root
  bool terminal = false;                             // on a pseudo-terminal
  bool mirror = false;       // the screen's texts on standard error; off: the program's default
  bool error_apart = false;  // standard error in RunResult::error, not in output
  std::uint64_t file_size_limit = 0;  // bytes a file may grow to (ulimit -f); 0: none
  std::string program = "zarysek";    // the built program to run, in the build's bin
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
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }
  Drive(const Drive&) = delete;
  Drive& operator=(const Drive&) = delete;

  const fs::path& root() const { return root_; }
  fs::path Directory(const std::string& relative) const {
    fs::create_directories(root_ / relative);
    return root_ / relative;
  }
  // The decoder library in `directory` (relative to drive C).
  void CopyLibrary(const std::string& directory = "") const {
    fs::copy_file(fs::path(ZARYSEK_BIN_DIR) / "DAZ_ADE2.BIN", root_ / directory / "DAZ_ADE2.BIN",
                  fs::copy_options::overwrite_existing);
  }
  void File(const std::string& relative, const std::string& bytes) const {
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }

  // Starts the program; Finish waits for it. Run does both.
  pid_t Start(const RunOptions& options = {}) const {
    std::string program = std::string(ZARYSEK_BIN_DIR) + "/" + options.program;
    const fs::path input = options.keys.empty() ? fs::path("/dev/null") : KeysFile();
    if (!options.keys.empty()) std::ofstream(input, std::ios::binary) << options.keys;
    // Nobody must reach every directory; the files keep their modes. Sticky, as /tmp is:
    // a decoder library below a directory anyone may write is refused.
    if (options.as_nobody) {
      std::error_code ignored;
      const fs::perms open_to_all = fs::perms::all | fs::perms::sticky_bit;
      fs::permissions(root_, open_to_all, ignored);
      for (const auto& entry : fs::recursive_directory_iterator(root_, ignored))
        if (entry.is_directory()) fs::permissions(entry.path(), open_to_all, ignored);
      // The build tree may lie below a directory that nobody cannot enter (a checkout in a
      // private temporary directory), so nobody runs a copy of the program kept in the drive.
      const fs::path copy = root_ / ".program";
      fs::create_directories(copy, ignored);
      fs::permissions(copy, fs::perms::all, ignored);
      fs::copy_file(program, copy / "zarysek", fs::copy_options::overwrite_existing, ignored);
      program = (copy / "zarysek").string();
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : options.arguments) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::string command;
    if (options.terminal) {
      // script runs the program on a fresh pseudo-terminal and passes its output on;
      // the stty lines around it show whether the terminal was left as it was found.
      command = "stty -g; " + Quoted(program);
      for (const std::string& arg : options.arguments) command += " " + Quoted(arg);
      command += "; echo exit=$?; stty -g";
    }

    const pid_t child = fork();
    if (child != 0) return child;
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open(OutputFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || chdir((root_ / options.start).c_str()) != 0) _exit(125);
    if (options.as_nobody && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(124);
    if (options.file_size_limit) {
      const struct rlimit limit { options.file_size_limit, options.file_size_limit };
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(123);
    }
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (options.error_apart) {
      const int error = open(ErrorFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (error < 0) _exit(125);
      dup2(error, 2);
    }
    setenv("ZARYSEK_DRIVE_C", root_.c_str(), 1);
    setenv("ZARYSEK_VIDEO", "headless", 1);
    if (options.mirror)
      setenv("ZARYSEK_MIRROR", "1", 1);  // the dialogs' texts on standard error
    else
      unsetenv("ZARYSEK_MIRROR");
    unsetenv("ZARYSEK_SCREENSHOTS");
    unsetenv("ZARYSEK_TEST_FAULT");
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    if (options.terminal)
      execl("/usr/bin/script", "script", "-qec", command.c_str(), "/dev/null",
            static_cast<char*>(nullptr));
    else
      execv(program.c_str(), argv.data());
    _exit(126);
  }

  RunResult Finish(pid_t child) const {
    RunResult result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
      result.exit_code = WEXITSTATUS(status);
    result.output = ReadFile(OutputFile());
    result.error = ReadFile(ErrorFile());
    std::error_code ignored;
    fs::remove(OutputFile(), ignored);
    fs::remove(ErrorFile(), ignored);
    fs::remove(KeysFile(), ignored);
    return result;
  }

  RunResult Run(const RunOptions& options = {}) const { return Finish(Start(options)); }
  // What a started program has written so far.
  std::string OutputSoFar() const { return ReadFile(OutputFile()); }

 private:
  // Beside the tree, so that the program never sees them.
  fs::path OutputFile() const { return root_.string() + ".out"; }
  fs::path KeysFile() const { return root_.string() + ".keys"; }
  fs::path ErrorFile() const { return root_.string() + ".err"; }
  // A word for the shell, whatever it holds.
  static std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }

  fs::path root_;
};

}  // namespace e2e
