// zarysek-library: converts a whole tree of MP2 directories into the same tree of WAV
// directories, on every core, with normal headless runs of zarysek, skipping what is
// already up to date; one report for the whole library, an exit status that says
// whether everything was converted. --plan, --job and --merge split the same work over
// machines.
#include <fcntl.h>
#include <getopt.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "library/library_job.h"
#include "library/library_plan.h"
#include "library/library_tree.h"

namespace {

constexpr char kUsage[] =
    "Usage: zarysek-library [-j JOBS] [-r REPORT] [-d] [-f] [-k KEY=VALUE] [-p PROGRAM] "
    "[-l LIBRARY]\n"
    "                       MP2-TREE WAV-TREE\n"
    "       zarysek-library --plan PLAN [-d] [-f] [-k KEY=VALUE] [-p PROGRAM] [-l LIBRARY] "
    "[-j JOBS]\n"
    "                       MP2-TREE WAV-TREE\n"
    "       zarysek-library --job PLAN I\n"
    "       zarysek-library --merge PLAN [-r REPORT]\n"
    "Converts every directory of MP2-TREE that holds *.MP2 files into the same directory\n"
    "of WAV-TREE with headless runs of zarysek, JOBS at once (default: the cores),\n"
    "skipping the sources whose WAV and OBW are complete and newer than they are.\n"
    "  -r REPORT   one tab-separated line per source (see zarysek(1), ZARYSEK_REPORT)\n"
    "  -d          delete each WAV once its envelope is written (CzyKasowanieWAV=1)\n"
    "  -f          convert everything, up to date or not\n"
    "  -k KEY=VALUE  a key of the runs' [Konwersje]: CzyOpisZrodla or CzyPomiarGlosnosci,\n"
    "              0 or 1 (again for the other)\n"
    "  -p PROGRAM  the zarysek program (default: the one beside this tool, else on PATH)\n"
    "  -l LIBRARY  the decoder library DAZ_ADE2.BIN (default: the program's own)\n"
    "Exit status: 0 every source converted or up to date, 1 any not, 2 a bad command\n"
    "line or a tree that cannot be used. See zarysek-library(1).\n";

// The handlers do nothing but set these two flags, as a handler may do little else. Main and
// RunUnits read them between system calls, so the real work of a stop or a tick is done in
// ordinary code.
volatile std::sig_atomic_t stop_signal = 0;
volatile std::sig_atomic_t tick = 0;

void OnStop(int number) {
  stop_signal = number;
}
void OnTick(int) {
  tick = 1;
}

// Prints the usage after the problem and returns 2 for the caller to hand up as the exit status;
// TreeError gives the same status without the usage, for a command line that was well formed.
int UsageError(const std::string& problem) {
  std::fprintf(stderr, "zarysek-library: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

int TreeError(const std::string& problem) {
  std::fprintf(stderr, "zarysek-library: %s\n", problem.c_str());
  return 2;
}

// Resolves links and dots through realpath, which needs the path to exist. Callers take an empty
// result as "not there", so a directory that may be missing has to be made before it is passed
// here.
std::string Absolute(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Works on the text alone: "/opt/bin/zarysek" gives "/opt/bin", "/zarysek" gives "/" and a bare
// "zarysek" gives ".".
std::string Directory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string OwnDirectory() {
  char self[PATH_MAX];
  // readlink writes no terminating zero, so one byte of the buffer is held back for the one put at
  // self[n]. Where /proc cannot be read, the search falls back to the current directory.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  self[n] = '\0';
  return Directory(self);
}

// The program: -p, else zarysek beside this tool, else the one on PATH.
std::string FindProgram(const std::string& given) {
  // A path given with -p is only resolved here and never replaced by a search; MakePlan checks
  // afterwards that it can be executed.
  if (!given.empty()) return Absolute(given);
  const std::string beside = OwnDirectory() + "/zarysek";
  if (access(beside.c_str(), X_OK) == 0) return Absolute(beside);
  if (const char* path = std::getenv("PATH")) {
    std::string rest = path;
    // An empty entry in PATH means the current directory, also at the very end, hence "<=": with
    // "/bin:" the first turn tries "/bin/zarysek" and moves `at` to 5, the size, and the second
    // finds an empty entry and tries "./zarysek".
    for (std::size_t at = 0; at <= rest.size();) {
      const std::size_t end = std::min(rest.find(':', at), rest.size());
      const std::string candidate = (end > at ? rest.substr(at, end - at) : ".") + "/zarysek";
      if (access(candidate.c_str(), X_OK) == 0) return Absolute(candidate);
      at = end + 1;
    }
  }
  return {};
}

// The decoder library: -l, else beside the program (a build tree), else installed with it.
std::string FindDecoderLibrary(const std::string& given, const std::string& program) {
  // A library named with -l that is no regular file is an error for the caller, not a reason to
  // try the usual places: the user would otherwise get another decoder than the one asked for.
  if (!given.empty()) return IsFile(given) ? Absolute(given) : std::string();
  for (const std::string& candidate :
       {Directory(program) + "/DAZ_ADE2.BIN", Directory(program) + "/../lib/zarysek/DAZ_ADE2.BIN"})
    if (IsFile(candidate)) return Absolute(candidate);
  return {};
}

// The command line as parsed. `jobs` is 0 until main puts the number of cores there, `plan` is the
// path given to whichever of --plan, --job and --merge was used, and at most one of the three mode
// flags is set once main has checked them.
struct Options {
  int jobs = 0;
  std::string report;
  bool delete_wav = false;
  bool force = false;
  std::vector<std::pair<std::string, std::string>> keys;
  std::string program;
  std::string decoder_library;
  std::string plan;
  bool make_plan = false;
  bool run_job = false;
  bool merge = false;
  std::vector<std::string> operands;
};

// The whole library's rows in the order of the sources, from the units' rows.
std::vector<library::ReportRow> MergeRows(
    const library::Plan& plan, const std::vector<std::vector<library::ReportRow>>& done) {
  // Maps a directory index and a source index to the row a unit gave for that source. The map
  // holds pointers into `done`, which must stay unchanged until the rows are copied out below.
  std::map<std::pair<std::size_t, std::size_t>, const library::ReportRow*> by_source;
  // Row i of a unit belongs to the unit's source i; the pairing is by position, not by name. A
  // unit that left fewer rows, or none, simply leaves its remaining sources out of the map.
  for (std::size_t u = 0; u < plan.units.size(); ++u)
    for (std::size_t i = 0; i < plan.units[u].sources.size() && i < done[u].size(); ++i)
      by_source[{plan.units[u].directory, plan.units[u].sources[i]}] = &done[u][i];
  std::vector<library::ReportRow> rows;
  for (std::size_t d = 0; d < plan.directories.size(); ++d) {
    const library::Directory& directory = plan.directories[d];
    for (std::size_t s = 0; s < directory.sources.size(); ++s) {
      const library::Source& source = directory.sources[s];
      const auto found = by_source.find({d, s});
      // The order of these cases matters. An up-to-date source stays so even in a directory that
      // has a problem, and a directory's problem is a better reason than the last case, which is
      // for sources no unit gave a row for. Each source gets exactly one row.
      if (source.up_to_date)
        rows.push_back(library::UpToDateRow(directory, source, plan.trees.delete_wav));
      else if (!directory.problem.empty())
        rows.push_back(library::NotRunRow(directory, source, "failed", directory.problem));
      else if (found != by_source.end())
        rows.push_back(*found->second);
      else
        rows.push_back(library::NotRunRow(directory, source, "failed", "its unit was not run"));
    }
  }
  return rows;
}

// Writes the report, says the summary; the exit status of the whole run.
int Conclude(const std::vector<library::ReportRow>& rows, const std::string& report, double seconds,
             bool stopped) {
  std::size_t converted = 0;
  std::size_t up_to_date = 0;
  for (const library::ReportRow& row : rows) {
    // A comparison adds 1 or 0. Only these two statuses count as success; a row with any other
    // status falls into not_converted and makes the exit status 1.
    converted += row.status == "converted";
    up_to_date += row.status == "up-to-date";
  }
  const std::size_t not_converted = rows.size() - converted - up_to_date;
  bool report_failed = false;
  if (!report.empty()) {
    const std::string text = library::ReportText(rows);
    std::FILE* file = std::fopen(report.c_str(), "wb");
    report_failed = !file || std::fwrite(text.data(), 1, text.size(), file) != text.size();
    // Buffered text may reach the disk only at fclose, so a full disk can show up here although
    // fwrite took everything.
    if (file && std::fclose(file) != 0) report_failed = true;
    if (report_failed)
      std::fprintf(stderr, "zarysek-library: the report %s cannot be written: %s\n", report.c_str(),
                   std::strerror(errno));
  }
  std::fprintf(stderr,
               "zarysek-library: %zu converted, %zu up to date, %zu not converted%s, %.1f s\n",
               converted, up_to_date, not_converted, stopped ? " (stopped)" : "", seconds);
  return not_converted > 0 || stopped || report_failed ? 1 : 0;
}

// Installs the handlers without SA_RESTART, which RunUnits depends on: a signal must break its
// waitpid with EINTR, or neither the progress line nor a stop would be dealt with until some run
// ended. With SIGPIPE ignored, writing to a closed pipe fails with an error instead of ending the
// tool before it has waited for its runs and cleaned up.
void CatchSignals() {
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
  action.sa_handler = OnTick;
  sigaction(SIGALRM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

// The tool's own temporary directories are named after the machine and the process:
// zarysek-library-HOST-PID-XXXXXX.
std::string WorkPrefix() {
  char host[HOST_NAME_MAX + 1] = "";
  if (gethostname(host, sizeof host) != 0) host[0] = '\0';
  // A host name that was cut to fit may come back without its terminating zero.
  host[HOST_NAME_MAX] = '\0';
  // The "-" is the separator in these names. With it replaced, host "node-7" gives
  // "zarysek-library-node_7-", and the process number is sure to start right after the prefix,
  // where RemoveStaleWorkDirectories reads it.
  for (char* c = host; *c; ++c)
    if (*c == '/' || *c == '-') *c = '_';
  return std::string("zarysek-library-") + host + "-";
}

// What a tool ended by SIGKILL (or a power cut) left under TMPDIR: the directories of
// this machine's tools whose process is gone, this user's own, no links. A process that
// lives, or that another user's pid now names, keeps its directory.
void RemoveStaleWorkDirectories(const std::string& base) {
  // MakeWorkDirectory and this function must build names from the same prefix, or leftovers would
  // no longer be recognised.
  const std::string prefix = WorkPrefix();
  std::error_code failed;
  // With the error code passed in, a directory that cannot be opened gives an empty loop instead
  // of an exception, so cleaning up does not stop the run here.
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(base, failed)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    // The name must go on with a positive number and a "-": "zarysek-library-node_7-4321-Ab12Cd"
    // gives 4321. The check for a positive number also matters for kill below, where 0 or a
    // negative number would mean a process group instead of one process.
    if (end == name.c_str() + prefix.size() || *end != '-' || pid <= 0 || pid == getpid()) continue;
    struct stat st {};
    // lstat looks at the entry itself, so a link to a directory is not taken for one.
    if (lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
      continue;
    // Signal 0 only asks whether the process exists. ESRCH alone proves it is gone; EPERM, for
    // one, means that it lives under another user.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// The tool's own temporary directory, under TMPDIR (whatever its length: the runs see
// it through a drive of their own).
std::string MakeWorkDirectory() {
  const char* given = std::getenv("TMPDIR");
  const std::string base = given && *given ? given : "/tmp";
  // Done before this process makes its own directory, so that leftovers free their space first.
  RemoveStaleWorkDirectories(base);
  std::string pattern = base + "/" + WorkPrefix() + std::to_string(getpid()) + "-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so `pattern` is the real path afterwards. An empty
  // result tells Main that nothing was made.
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// Index 0 gives "U000001" below the work directory. StartUnit, FinishUnit and the progress line
// must all be given the same path for a unit, so it is built only here.
std::string UnitDirectory(const std::string& work, std::size_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "U%06zu", index + 1);
  return library::JoinPath(work, name);
}

// The progress line on a terminal: files, bytes, time left.
class Progress {
 public:
  // The totals cover every unit of the plan, which fits a whole run; a single --job asks for no
  // progress line. The line is also left out when standard error is no terminal, where the control
  // codes would only fill a log.
  Progress(const library::Plan& plan, bool shown) : shown_(shown && isatty(STDERR_FILENO) == 1) {
    for (const library::Unit& unit : plan.units)
      for (std::size_t s : unit.sources) {
        ++files_;
        bytes_ += plan.directories[unit.directory].sources[s].size;
      }
  }
  void Show(const library::Plan& plan, const std::vector<std::vector<library::ReportRow>>& done,
            const std::map<pid_t, std::size_t>& running, const std::string& work, double elapsed) {
    if (!shown_ || files_ == 0) return;
    std::size_t files = 0;
    std::uint64_t bytes = 0;
    // Adds the first `rows` sources of a unit, relying on a run's report following the order of
    // the unit's sources. The second bound keeps surplus lines from reading past the unit's list.
    const auto count = [&](std::size_t u, std::size_t rows) {
      const library::Unit& unit = plan.units[u];
      for (std::size_t i = 0; i < rows && i < unit.sources.size(); ++i) {
        ++files;
        bytes += plan.directories[unit.directory].sources[unit.sources[i]].size;
      }
    };
    // A unit is counted from `done` once it has finished and from its growing report while it
    // runs. RunUnits takes it out of `running` before filling its rows, so it is not counted
    // twice.
    for (std::size_t u = 0; u < done.size(); ++u) count(u, done[u].size());
    for (const auto& [pid, u] : running) {
      const std::string text =
          library::ReadWholeFile(library::JoinPath(UnitDirectory(work, u), "REPORT.TSV"));
      // Counting line ends leaves out a line still being written, and the first line is the
      // heading: four line ends mean three finished sources.
      const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
      count(u, lines > 0 ? lines - 1 : 0);
    }
    char left[32] = "?";
    // The time left assumes that the remaining bytes go at the average speed so far. With 30 of
    // 120 MB done after 60 s it is 60 * 90 / 30 = 180 s, shown as "3:00". Before the first source
    // is finished there is no speed to divide by, and "?" stays.
    if (bytes > 0) {
      const auto seconds = static_cast<long>(elapsed * static_cast<double>(bytes_ - bytes) /
                                             static_cast<double>(bytes));
      std::snprintf(left, sizeof left, "%ld:%02ld", seconds / 60, seconds % 60);
    }
    // The carriage return and the erase code redraw the same line, and no line end is written.
    // Anything else printed to the terminal must therefore call Clear first, as `said` does in
    // RunUnits.
    std::fprintf(stderr, "\r\x1b[Kzarysek-library: %zu/%zu files, %.1f/%.1f MB, %s left", files,
                 files_, static_cast<double>(bytes) / 1e6, static_cast<double>(bytes_) / 1e6, left);
  }
  void Clear() {
    if (shown_) std::fputs("\r\x1b[K", stderr);
  }

 private:
  bool shown_;
  std::size_t files_ = 0;
  std::uint64_t bytes_ = 0;
};

// Runs units (all of the plan, or the one given) at most `jobs` at once, the progress
// line shown when `show_progress`. On a stop the stop goes to every run, none is started
// any more, and every run is waited for.
std::vector<std::vector<library::ReportRow>> RunUnits(const library::Plan& plan,
                                                      const std::vector<std::size_t>& which,
                                                      int jobs, const std::string& work,
                                                      bool show_progress, bool& stopped) {
  // Indexed by the unit's number in the plan, not by its position in `which`; units that were not
  // asked for keep an empty list.
  std::vector<std::vector<library::ReportRow>> done(plan.units.size());
  std::map<pid_t, std::size_t> running;
  Progress progress(plan, show_progress);
  const auto start = std::chrono::steady_clock::now();
  // The timer raises SIGALRM five times a second. It is needed even when no progress line is
  // shown: a stop that arrives after stop_signal was tested but before waitpid blocks would
  // interrupt nothing, and the next tick then wakes the loop to see it.
  struct itimerval timer {};
  timer.it_interval.tv_usec = 200000;
  timer.it_value.tv_usec = 200000;
  setitimer(ITIMER_REAL, &timer, nullptr);
  std::size_t next = 0;
  bool forwarded = false;
  const auto said = [&](std::size_t u, const std::string& what) {
    progress.Clear();
    std::fprintf(stderr, "zarysek-library: the run over %s %s\n",
                 plan.directories[plan.units[u].directory].mp2_dir.c_str(), what.c_str());
  };
  while (next < which.size() || !running.empty()) {
    // Fills every free place before waiting. With `jobs` at 4 and three runs alive, one more is
    // started; after a stop this loop starts none.
    while (!stop_signal && running.size() < static_cast<std::size_t>(jobs) && next < which.size()) {
      const std::size_t u = which[next++];
      const std::string dir = UnitDirectory(work, u);
      std::string problem;
      const pid_t pid = library::StartUnit(plan, plan.units[u], dir, problem);
      if (pid >= 0) {
        running[pid] = u;
        continue;
      }
      said(u, "cannot start: " + problem);
      // A unit that could not be started still gets its rows, through the same FinishUnit with -1
      // in place of a wait status, and the loop goes on to the next unit.
      done[u] = library::FinishUnit(plan, plan.units[u], dir, -1, false);
    }
    // The stop is passed on once. As no run is started after stop_signal is set, the runs in the
    // map at this moment are all there will be, and the outer loop goes on until each has been
    // waited for.
    if (stop_signal && !forwarded) {
      for (const auto& [pid, u] : running) kill(pid, SIGTERM);
      forwarded = true;
    }
    // Reached when every start of this round failed, or on a stop with nothing alive. waitpid
    // would then fail for want of children, and that error would end the loop with units still to
    // be tried.
    if (running.empty()) {
      if (stop_signal) break;
      continue;
    }
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      // EINTR is the normal way out of the wait for a tick or a stop; going round the loop again
      // handles both. Any other error means there is nothing left that could be waited for.
      if (errno != EINTR) break;
      if (tick) {
        tick = 0;
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        progress.Show(plan, done, running, work, elapsed.count());
      }
      continue;
    }
    const auto found = running.find(pid);
    if (found == running.end()) continue;
    const std::size_t u = found->second;
    running.erase(found);
    const std::string dir = UnitDirectory(work, u);
    // FinishUnit, the reading of OUTPUT.TXT and the removal below must keep this order, since the
    // unit's directory holds what the first two need. Removing it as each unit ends keeps the
    // temporary space to that of the runs still going.
    done[u] = library::FinishUnit(plan, plan.units[u], dir, status, stop_signal);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      // What the run said last tells why.
      std::string last = library::ReadWholeFile(library::JoinPath(dir, "OUTPUT.TXT"));
      while (!last.empty() && last.back() == '\n') last.pop_back();
      // Keeps the last line only. Where there is a single line, rfind gives npos, and npos + 1
      // wraps round to 0, so the whole text is kept.
      last = last.substr(last.rfind('\n') + 1);
      said(u, "ended abnormally" + (last.empty() ? "" : ": " + last));
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  // A zero timer disarms the clock, so that no more ticks interrupt the writing of the reports.
  timer = {};
  setitimer(ITIMER_REAL, &timer, nullptr);
  progress.Clear();
  stopped = stop_signal != 0;
  // `next` is the first unit that was never started. These units get rows as well, so that a
  // stopped run still reports its sources.
  for (std::size_t i = next; i < which.size(); ++i)
    done[which[i]] = library::FinishUnit(plan, plan.units[which[i]], "", -1, true);
  return done;
}

// One conversion of a WAV tree at a time: two zarysek-library runs over one tree would
// write the same outputs at once, each making the other's WAV files garbage. A whole run
// holds the tree alone; the units of a plan share it, being made to run side by side. A
// file system without such locks goes without. The lock lasts as long as the tool.
bool LockWavTree(const std::string& wav_tree, bool shared) {
  // The descriptor is left open on purpose when the lock is taken, since closing it would give the
  // lock up. O_CLOEXEC keeps it out of the programs started later, which could otherwise hold the
  // tree after this tool has ended.
  const int fd = open(wav_tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  if (flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return true;
  // errno is read before close, which may change it. Only EWOULDBLOCK means that another tool
  // holds the tree; for any other failure the run goes on without a lock.
  const bool busy = errno == EWOULDBLOCK;
  close(fd);
  return !busy;
}

int TreeBusy(const std::string& wav_tree) {
  return TreeError(wav_tree + " is being converted by another zarysek-library: nothing done");
}

// The plan of a library: what is there, what is up to date, the units.
int MakePlan(const Options& options, library::Plan& plan) {
  if (options.operands.size() != 2) return UsageError("MP2-TREE and WAV-TREE are needed");
  plan.trees.mp2_tree = Absolute(options.operands[0]);
  struct stat st {};
  if (plan.trees.mp2_tree.empty() || stat(plan.trees.mp2_tree.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode))
    return TreeError(options.operands[0] + " is no directory");
  // Made before Absolute is called, which needs it to exist. An existing entry is accepted here
  // and checked to be a directory below. Only the last component is made, so the parent must be
  // there already.
  if (mkdir(options.operands[1].c_str(), 0777) != 0 && errno != EEXIST)
    return TreeError("cannot make " + options.operands[1] + ": " + std::strerror(errno));
  plan.trees.wav_tree = Absolute(options.operands[1]);
  if (plan.trees.wav_tree.empty() || stat(plan.trees.wav_tree.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode))
    return TreeError(options.operands[1] + " is no directory");
  // Taken before the scan, so that what is found up to date is not being rewritten by another run
  // meanwhile. Writing a plan converts nothing and takes no lock; each --job takes its own shared
  // one.
  if (!options.make_plan && !LockWavTree(plan.trees.wav_tree, false))
    return TreeBusy(options.operands[1]);
  plan.program = FindProgram(options.program);
  if (plan.program.empty() || access(plan.program.c_str(), X_OK) != 0)
    return TreeError("no program zarysek (give it with -p)");
  plan.decoder_library = FindDecoderLibrary(options.decoder_library, plan.program);
  if (plan.decoder_library.empty()) return TreeError("no decoder library (give it with -l)");
  plan.trees.delete_wav = options.delete_wav;
  plan.trees.force = options.force;
  plan.keys = options.keys;
  plan.directories = library::ScanTree(plan.trees, options.jobs);
  for (library::Directory& directory : plan.directories) {
    bool todo = false;
    for (const library::Source& source : directory.sources) todo = todo || !source.up_to_date;
    if (todo)
      directory.problem = library::MakeWavDirectory(plan.trees.wav_tree, directory.relative);
  }
  library::MakeUnits(plan, options.jobs);
  return 0;
}

std::string UnitResultFile(const std::string& plan, std::size_t index) {
  return plan + ".unit-" + std::to_string(index + 1);
}

int Main(const Options& options) {
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&]() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // Comes before the planning, so a stop during a long scan is remembered: RunUnits then starts
  // nothing and every unit is reported as stopped.
  CatchSignals();
  library::Plan plan;
  if (options.run_job || options.merge) {
    std::string problem;
    if (!library::ReadPlan(options.plan, plan, problem)) return TreeError(problem);
    if (options.run_job && !LockWavTree(plan.trees.wav_tree, true))
      return TreeBusy(plan.trees.wav_tree);
  } else if (const int status = MakePlan(options, plan); status != 0) {
    return status;
  }

  if (options.make_plan) {
    std::string problem;
    if (!library::WritePlan(plan, options.plan, problem)) return TreeError(problem);
    // The number of units is all that goes to standard output, so a script can read it as the
    // upper end of the range for --job.
    std::printf("%zu\n", plan.units.size());
    return 0;
  }
  if (options.merge) {
    std::vector<std::vector<library::ReportRow>> done(plan.units.size());
    // A result that cannot be parsed, or whose number of rows differs from its unit's sources, is
    // dropped whole, because MergeRows pairs rows by position. Its sources are then reported as
    // not run and the exit status is 1.
    for (std::size_t u = 0; u < plan.units.size(); ++u)
      if (!library::ParseReport(library::ReadWholeFile(UnitResultFile(options.plan, u)), done[u]) ||
          done[u].size() != plan.units[u].sources.size())
        done[u].clear();
    return Conclude(MergeRows(plan, done), options.report, elapsed(), false);
  }

  std::vector<std::size_t> which;
  if (options.run_job) {
    char* end = nullptr;
    // An empty text gives 0 and "12x" stops at the "x", both refused. A negative number wraps to a
    // huge one and fails the upper bound, as does one too large for the type.
    const unsigned long index = std::strtoul(options.operands[0].c_str(), &end, 10);
    if (*end != '\0' || index < 1 || index > plan.units.size())
      return UsageError("no unit " + options.operands[0] + " in " + options.plan + " (1 to " +
                        std::to_string(plan.units.size()) + ")");
    which.push_back(index - 1);
  } else {
    for (std::size_t u = 0; u < plan.units.size(); ++u) which.push_back(u);
  }
  const std::string work = MakeWorkDirectory();
  if (work.empty()) return TreeError("cannot make a temporary directory (TMPDIR)");
  bool stopped = false;
  const std::vector<std::vector<library::ReportRow>> done =
      RunUnits(plan, which, options.jobs, work, !options.run_job, stopped);
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);

  if (options.run_job) {
    const std::size_t u = which[0];
    const std::string result = UnitResultFile(options.plan, u);
    // Written under another name and renamed only when complete, since a rename within one
    // directory replaces the file in one step: --merge, perhaps on another machine, does not find
    // half a result under the final name. The result is written after a stop or a failure too, and
    // the exit status tells of those.
    const std::string partial = result + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    const std::string text = library::ReportText(done[u]);
    bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file && std::fclose(file) != 0) ok = false;
    if (!ok || std::rename(partial.c_str(), result.c_str()) != 0)
      return TreeError("cannot write " + result);
    bool all = !stopped;
    for (const library::ReportRow& row : done[u]) all = all && library::Succeeded(row);
    return all ? 0 : 1;
  }
  return Conclude(MergeRows(plan, done), options.report, elapsed(), stopped);
}

// Where a loudness meter (-k CzyPomiarGlosnosci=1) has fewer than three cores of its own
// beside its run's decoding, its runs measure on one thread, in one state of both
// figures: the least processor time, where several threads would only share the cores
// the other runs need. Left as it is when set.
void ShareCoresWithTheMeter(int cores, int jobs) {
  if (std::getenv("ZARYSEK_LOUDNESS_THREADS")) return;
  // Whole-number division, less the one core for decoding: 16 cores and 2 jobs leave 7, held to 6
  // threads; 16 and 4 leave 3, used as they are; 8 and 4 leave 1, so one thread. More jobs than
  // cores gives -1 and also one thread. `jobs` must not be 0.
  const int spare = cores / jobs - 1;
  const int threads = spare >= 3 ? std::min(spare, 6) : 1;
  setenv("ZARYSEK_LOUDNESS_THREADS", std::to_string(threads).c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Values from 1000 up cannot collide with the letters that getopt_long returns for short
  // options.
  enum { kPlan = 1000, kJob, kMerge, kHelp };
  const option long_options[] = {{"plan", required_argument, nullptr, kPlan},
                                 {"job", required_argument, nullptr, kJob},
                                 {"merge", required_argument, nullptr, kMerge},
                                 {"help", no_argument, nullptr, kHelp},
                                 {nullptr, 0, nullptr, 0}};
  // Silences getopt's own messages; the default case below reports the problem together with the
  // usage. The "+" ends the options at the first operand, so whatever follows it is an operand
  // even if it begins with "-".
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, "+j:r:dfk:p:l:h", long_options, nullptr)) != -1;) {
    switch (c) {
      case 'j': {
        char* end = nullptr;
        const long jobs = std::strtol(optarg, &end, 10);
        // An empty value gives 0 and one too large for long gives its limit, so the range check
        // refuses both.
        if (*end != '\0' || jobs < 1 || jobs > 4096)
          return UsageError("-j wants 1 to 4096 processes");
        options.jobs = static_cast<int>(jobs);
        break;
      }
      case 'r':
        options.report = optarg;
        break;
      case 'd':
        options.delete_wav = true;
        break;
      case 'f':
        options.force = true;
        break;
      case 'k': {
        const std::string setting = optarg;
        const std::size_t equals = setting.find('=');
        const std::string key = setting.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : setting.substr(equals + 1);
        if (std::find(std::begin(library::kRunKeys), std::end(library::kRunKeys), key) ==
                std::end(library::kRunKeys) ||
            (value != "0" && value != "1"))
          return UsageError("-k wants CzyOpisZrodla=0|1 or CzyPomiarGlosnosci=0|1, not " + setting);
        // A key given again replaces its earlier value, so the last one counts and each key is in
        // the list once.
        std::erase_if(options.keys, [&](const auto& kept) { return kept.first == key; });
        options.keys.emplace_back(key, value);
        break;
      }
      case 'p':
        options.program = optarg;
        break;
      case 'l':
        options.decoder_library = optarg;
        break;
      case kPlan:
        options.plan = optarg;
        options.make_plan = true;
        break;
      case kJob:
        options.plan = optarg;
        options.run_job = true;
        break;
      case kMerge:
        options.plan = optarg;
        options.merge = true;
        break;
      case 'h':
      case kHelp:
        std::fputs(kUsage, stdout);
        return 0;
      default:
        return UsageError(std::string("unknown option or missing value: ") + argv[optind - 1]);
    }
  }
  for (int i = optind; i < argc; ++i) options.operands.emplace_back(argv[i]);
  if (options.make_plan + options.run_job + options.merge > 1)
    return UsageError("--plan, --job and --merge go alone");
  if (options.run_job && options.operands.size() != 1) return UsageError("--job wants PLAN and I");
  if (options.merge && !options.operands.empty()) return UsageError("--merge wants only PLAN");
  // sysconf gives -1 when the number is not known; at least one core is assumed, which also keeps
  // the job count above 0.
  const int cores = std::max(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
  if (options.jobs == 0) options.jobs = cores;
  // A --job runs a single unit, whatever -j says. This has to be settled before the cores are
  // shared out, which divides by the job count, and before Main starts any run, so that the runs
  // can inherit the setting.
  if (options.run_job) options.jobs = 1;
  ShareCoresWithTheMeter(cores, options.jobs);
  return Main(options);
}
