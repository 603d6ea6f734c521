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

[[noreturn]] void ChildFails(const std::string& what) {
  const std::string line =
      "zarysek-library: " + what + (errno ? std::string(": ") + std::strerror(errno) : "") + "\n";
  (void)!write(STDERR_FILENO, line.data(), line.size());
  _exit(127);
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

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

pid_t StartUnit(const Plan& plan, const Unit& unit, const std::string& unit_dir) {
  const Directory& directory = plan.directories[unit.directory];
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child != 0) return child;
  // The run ends with the tool, whatever ends the tool.
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGALRM, SIGPIPE}) std::signal(number, SIG_DFL);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);
  const int output =
      open(JoinPath(unit_dir, "OUTPUT.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (output < 0 || dup2(output, STDOUT_FILENO) < 0 || dup2(output, STDERR_FILENO) < 0) _exit(127);
  const int input = open("/dev/null", O_RDONLY);
  if (input < 0 || dup2(input, STDIN_FILENO) < 0) ChildFails("/dev/null");
  const std::string run = JoinPath(unit_dir, "RUN");
  // On another machine the WAV directory may not be there yet; without it the program
  // would write into its start-up directory.
  if (const std::string problem = MakeWavDirectory(plan.trees.wav_tree, directory.relative);
      !problem.empty()) {
    errno = 0;
    ChildFails(problem);
  }
  std::string share;
  if (!unit.whole_directory) {
    share = JoinPath(unit_dir, "ONLY");
    if (!WriteShare(plan, unit, share)) ChildFails("cannot write " + share);
  }
  if (mkdir(run.c_str(), 0777) != 0) ChildFails("cannot make " + run);
  std::string ini = std::string(kIni) + (plan.trees.delete_wav ? "1" : "0") + "\r\n";
  for (const auto& [key, value] : plan.keys)
    ini.append(key).append("=").append(value).append("\r\n");
  if (!WriteText(JoinPath(run, "ORVAKONW.INI"), ini)) ChildFails("cannot write the INI file");
  if (symlink(plan.decoder_library.c_str(), JoinPath(run, "DAZ_ADE2.BIN").c_str()) != 0)
    ChildFails("cannot link the decoder library");
  if (chdir(run.c_str()) != 0) ChildFails("cannot enter " + run);
  const std::vector<std::string> environment = RunEnvironment(
      run, directory.mp2_dir, directory.wav_dir, JoinPath(unit_dir, "REPORT.TSV"), share);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(plan.program.c_str()), nullptr};
  execve(plan.program.c_str(), argv, envp.data());
  ChildFails("cannot run " + plan.program);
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
