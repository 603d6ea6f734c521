// The per-file report of the Linux machine: ZARYSEK_REPORT names the file, made afresh
// at start with its header line; every line goes in with one write and, should that
// fail part-way (a full disk), what went in of it is cut off again, so the file only
// ever holds whole lines. A report that cannot be made or written is said once on
// standard error; the run goes on as without one.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/mazovia.h"
#include "host/linux/linux_dos.h"
#include "host/linux/linux_machine.h"
#include "host/machine.h"

namespace host {

namespace {

class LinuxFileReport : public FileReport {
 public:
  LinuxFileReport(std::string path, LinuxDos& dos) : path_(std::move(path)), dos_(dos) {
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      Fail(errno);
      return;
    }
    Put(std::string(kFileReportHeader) + "\n");
  }
  ~LinuxFileReport() override {
    if (fd_ >= 0) close(fd_);
  }
  LinuxFileReport(const LinuxFileReport&) = delete;
  LinuxFileReport& operator=(const LinuxFileReport&) = delete;

  void Write(const FileReportLine& line) override {
    if (fd_ < 0) return;
    std::string text = HostName(line.source);
    for (std::string_view name : {line.wav, line.obw}) text += "\t" + HostName(name);
    text += "\t" + std::string(line.status);
    text += "\t" + Seconds(line.seconds);
    text += "\t" + (line.stream_seconds < 0 ? std::string() : Seconds(line.stream_seconds));
    text += "\t" + std::to_string(line.code);
    text += "\t" + EscapeReportField(base::MazoviaToUtf8(line.message));
    for (double figure : {line.lufs, line.lra, line.true_peak})
      text += "\t" + (line.loudness_measured ? Tenths(figure) : std::string());
    Put(text + "\n");
  }

 private:
  // The host path the DOS name stands for; the DOS name itself should none be found.
  std::string HostName(std::string_view dos_name) {
    if (dos_name.empty()) return {};
    const std::optional<std::string> host = dos_.HostPath(dos_name);
    return EscapeReportField(host ? *host : base::MazoviaToUtf8(dos_name));
  }

  static std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
  }

  // One decimal; minus infinity (the loudness of silence) as -inf.
  static std::string Tenths(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
  }

  void Put(const std::string& text) {
    const off_t before = lseek(fd_, 0, SEEK_CUR);
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(fd_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int error = n == 0 ? ENOSPC : errno;
        // A file keeps only whole lines; a pipe cannot take back what it was given.
        if (done > 0 && before >= 0 && ftruncate(fd_, before) == 0) lseek(fd_, before, SEEK_SET);
        Fail(error);
        return;
      }
      done += static_cast<std::size_t>(n);
    }
  }

  void Fail(int error) {
    std::fprintf(stderr, "zarysek: the report %s cannot be written: %s\n", path_.c_str(),
                 std::strerror(error));
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  std::string path_;
  LinuxDos& dos_;
  int fd_ = -1;
};

}  // namespace

void AddLinuxFileReport(Machine& machine) {
  const char* path = std::getenv("ZARYSEK_REPORT");
  if (!path || !*path) return;
  // The machine's Dos is the Linux one: it gives the host paths of the program's names.
  auto* dos = static_cast<LinuxDos*>(machine.dos.get());
  machine.file_report = std::make_unique<LinuxFileReport>(path, *dos);
}

}  // namespace host
