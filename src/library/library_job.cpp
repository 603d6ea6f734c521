#include "library/library_job.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/file_report.h"

extern char** environ;

namespace library {

namespace {

constexpr char kIni[] =
    "[Nazwa programu]\r\nNazwa=ORVAKONWERTER\r\n\r\n[Konwersje]\r\nKatZbMPG=S:\\\r\n"
    "KatZbWAV=W:\\\r\nCzyOpusc=1\r\nCzyKasowanieWAV=";

bool WriteText(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && ok;
}

// The list a share's run is given (ZARYSEK_ONLY): the host paths of its sources, each
// ended by a NUL byte. The run reads the directory itself, so that every source has the
// DOS name a single run over all of them gives it, and its search passes over the others.
bool WriteShare(const Plan& plan, const Unit& unit, const std::string& path) {
  const Directory& directory = plan.directories[unit.directory];
  std::string text;
  for (std::size_t s : unit.sources) {
    text += JoinPath(directory.mp2_dir, directory.sources[s].name);
    text += '\0';
  }
  return WriteText(path, text);
}

// The environment of a run: the caller's, without any setting of the program's but the
// memory, and the run's own drives and settings.
std::vector<std::string> RunEnvironment(const std::string& run, const std::string& sources,
                                        const std::string& wav_dir, const std::string& report,
                                        const std::string& share) {
  std::vector<std::string> out;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text = *entry;
    if (text.starts_with("ZARYSEK_") && !text.starts_with("ZARYSEK_XMS_KB=") &&
        !text.starts_with("ZARYSEK_LOUDNESS_THREADS="))
      continue;
    out.emplace_back(text);
  }
  out.push_back("ZARYSEK_DRIVE_C=" + run);
  out.push_back("ZARYSEK_DRIVE_S=" + sources);
  out.push_back("ZARYSEK_DRIVE_W=" + wav_dir);
  out.push_back("ZARYSEK_VIDEO=headless");
  out.push_back("ZARYSEK_KEYS=none");
  out.push_back("ZARYSEK_REPORT=" + report);
  if (!share.empty()) out.push_back("ZARYSEK_ONLY=" + share);
  return out;
}

std::string FieldAfter(const std::string& path, const std::string& directory) {
  const std::string prefix = JoinPath(directory, "");
  return path.starts_with(prefix) ? path.substr(prefix.size()) : std::string();
}

std::string EndText(int wait_status) {
  if (wait_status == -1) return "never started";
  if (WIFSIGNALED(wait_status)) return "ended by signal " + std::to_string(WTERMSIG(wait_status));
  return "ended with exit status " + std::to_string(WEXITSTATUS(wait_status));
}

// Everything a run needs, made before it starts: the unit's directory, the WAV
// directory (on another machine it may not be there yet, and without it the program
// would write into its start-up directory), the share's list, the start-up directory
// with its INI file and decoder library. Empty on success, else the reason.
std::string PrepareUnit(const Plan& plan, const Unit& unit, const std::string& unit_dir,
                        const std::string& share) {
  const Directory& directory = plan.directories[unit.directory];
  const auto failed = [](const std::string& what) { return what + ": " + std::strerror(errno); };
  if (mkdir(unit_dir.c_str(), 0777) != 0) return failed("cannot make " + unit_dir);
  if (std::string problem = MakeWavDirectory(plan.trees.wav_tree, directory.relative);
      !problem.empty())
    return problem;
  if (!share.empty() && !WriteShare(plan, unit, share)) return failed("cannot write " + share);
  const std::string run = JoinPath(unit_dir, "RUN");
  if (mkdir(run.c_str(), 0777) != 0) return failed("cannot make " + run);
  std::string ini = std::string(kIni) + (plan.trees.delete_wav ? "1" : "0") + "\r\n";
  for (const auto& [key, value] : plan.keys)
    ini.append(key).append("=").append(value).append("\r\n");
  if (!WriteText(JoinPath(run, "ORVAKONW.INI"), ini)) return failed("cannot write the INI file");
  if (symlink(plan.decoder_library.c_str(), JoinPath(run, "DAZ_ADE2.BIN").c_str()) != 0)
    return failed("cannot link the decoder library");
  return {};
}

// A descriptor above the standard ones, closed on exec: the child's dup2 onto 0, 1 and 2
// then always makes a new one that stays open.
int OpenAbove(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int above = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return above;
}

void Say(const char* text) {
  (void)!write(STDERR_FILENO, text, std::strlen(text));
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

pid_t StartUnit(const Plan& plan, const Unit& unit, const std::string& unit_dir,
                std::string& problem) {
  const Directory& directory = plan.directories[unit.directory];
  const std::string share = unit.whole_directory ? std::string() : JoinPath(unit_dir, "ONLY");
  problem = PrepareUnit(plan, unit, unit_dir, share);
  if (!problem.empty()) return -1;
  const std::string run = JoinPath(unit_dir, "RUN");
  const std::vector<std::string> environment = RunEnvironment(
      run, directory.mp2_dir, directory.wav_dir, JoinPath(unit_dir, "REPORT.TSV"), share);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(plan.program.c_str()), nullptr};
  const std::string cannot_run = "zarysek-library: cannot run " + plan.program + ": ";
  const int output = OpenAbove(JoinPath(unit_dir, "OUTPUT.TXT"), O_WRONLY | O_CREAT | O_TRUNC);
  const int input = OpenAbove("/dev/null", O_RDONLY);
  if (output < 0 || input < 0) {
    problem = std::string("cannot open the run's output or input: ") + std::strerror(errno);
    if (output >= 0) close(output);
    if (input >= 0) close(input);
    return -1;
  }
  // Every signal is held until the child has the tool's handlers off it: a stop sent to
  // the run before it runs the program is not lost to them.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &before);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGALRM, SIGPIPE})
      sigaction(number, &plain, nullptr);
    // The run ends with the tool, whatever ends the tool.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    if (dup2(output, STDOUT_FILENO) < 0 || dup2(output, STDERR_FILENO) < 0 ||
        dup2(input, STDIN_FILENO) < 0)
      _exit(127);
    if (chdir(run.c_str()) != 0) {
      Say("zarysek-library: cannot enter the run's start-up directory\n");
      _exit(127);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    execve(plan.program.c_str(), argv, envp.data());
    const char* why = std::strerror(errno);
    Say(cannot_run.c_str());
    Say(why);
    Say("\n");
    _exit(127);
  }
  const int error = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  close(output);
  close(input);
  if (child < 0) problem = std::string("cannot start a run: ") + std::strerror(error);
  return child;
}

// A file whose decoding was stopped keeps its WAV and OBW, whole but short. Given the
// source's own time they are no longer newer than it, so the next run converts it again
// instead of taking the short WAV as up to date.
void MarkUnfinished(const ReportRow& row) {
  struct stat source {};
  if (stat(row.source.c_str(), &source) != 0) return;
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  for (const std::string* output : {&row.wav, &row.obw})
    if (!output->empty()) utimensat(AT_FDCWD, output->c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::vector<ReportRow> FinishUnit(const Plan& plan, const Unit& unit, const std::string& unit_dir,
                                  int wait_status, bool stopped) {
  const Directory& directory = plan.directories[unit.directory];
  std::vector<ReportRow> reported;
  if (wait_status != -1) ParseReport(ReadWholeFile(JoinPath(unit_dir, "REPORT.TSV")), reported);
  // Outputs in the start-up directory: the WAV directory could not be used after all.
  const std::string run = JoinPath(unit_dir, "RUN");
  for (ReportRow& row : reported)
    if (row.wav.starts_with(JoinPath(run, "")) || row.obw.starts_with(JoinPath(run, ""))) {
      row.status = "failed";
      row.wav = row.obw = "";
      row.message = "the WAV directory " + directory.wav_dir + " could not be used";
    }
  std::vector<ReportRow> rows;
  std::size_t next = 0;
  for (std::size_t s : unit.sources) {
    const Source& source = directory.sources[s];
    // The program handles the unit's sources in the order of its search, which is theirs.
    while (next < reported.size() &&
           FieldAfter(reported[next].source, directory.mp2_dir) != source.name)
      ++next;
    if (next < reported.size()) {
      ReportRow row = reported[next++];
      row.source = JoinPath(directory.mp2_dir, source.name);
      if (row.status == "stopped" || row.status == "aborted") MarkUnfinished(row);
      rows.push_back(std::move(row));
    } else if (stopped) {
      rows.push_back(NotRunRow(directory, source, "stopped", "not started: the run was stopped"));
    } else {
      rows.push_back(NotRunRow(directory, source, "failed",
                               "not reported: the program " + EndText(wait_status)));
    }
  }
  return rows;
}

ReportRow UpToDateRow(const Directory& directory, const Source& source, bool delete_wav) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", source.seconds);
  return {JoinPath(directory.mp2_dir, source.name),
          delete_wav ? "" : source.wav,
          source.obw,
          "up-to-date",
          seconds,
          "",
          "0",
          "",
          "",
          "",
          ""};
}

ReportRow NotRunRow(const Directory& directory, const Source& source, const std::string& status,
                    const std::string& message) {
  return {JoinPath(directory.mp2_dir, source.name),
          "",
          "",
          status,
          "0.000",
          "",
          "0",
          message,
          "",
          "",
          ""};
}

std::string ReportText(const std::vector<ReportRow>& rows) {
  std::string text(host::kFileReportHeader);
  text += '\n';
  for (const ReportRow& row : rows)
    text += host::JoinReportFields({row.source, row.wav, row.obw, row.status, row.seconds,
                                    row.stream_seconds, row.code, row.message, row.lufs, row.lra,
                                    row.true_peak}) +
            "\n";
  return text;
}

bool ParseReport(const std::string& text, std::vector<ReportRow>& rows) {
  rows.clear();
  const std::string header = std::string(host::kFileReportHeader) + "\n";
  if (!text.starts_with(header)) return false;
  for (std::size_t at = header.size(), end; (end = text.find('\n', at)) != std::string::npos;
       at = end + 1) {
    const std::optional<std::vector<std::string>> f =
        host::SplitReportLine(std::string_view(text).substr(at, end - at));
    if (!f || f->size() != 11) return false;
    rows.push_back({(*f)[0], (*f)[1], (*f)[2], (*f)[3], (*f)[4], (*f)[5], (*f)[6], (*f)[7], (*f)[8],
                    (*f)[9], (*f)[10]});
  }
  return true;
}

bool Succeeded(const ReportRow& row) {
  return row.status == "converted" || row.status == "up-to-date";
}

}  // namespace library
