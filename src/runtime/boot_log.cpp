#include "runtime/boot_log.h"

#include <string>

#include "host/machine.h"
#include "runtime/file_layer.h"
#include "runtime/startup_directory.h"

namespace runtime {

namespace {

// Where the appended line begins, and whether the log ends inside a line that an
// earlier run could not finish (that line is ended first, not glued to this one).
std::uint32_t LineStart(const runtime::TextFile& log, bool& ends_inside_a_line) {
  host::Dos& dos = host::dos();
  std::uint32_t start = 0;
  char last = '\n';
  std::uint32_t done = 0;
  if (dos.Tell(log.handle, start) == 0 && start > 0 && dos.Seek(log.handle, start - 1) == 0)
    dos.Read(log.handle, &last, 1, done);
  dos.Seek(log.handle, start);
  ends_inside_a_line = done == 1 && last != '\n';
  return start;
}

// Gives back what a failed line put into the log: a log this line created goes again,
// an older one is cut where the line began.
void TakeBackLine(const base::String255& name, bool created, std::uint32_t start) {
  host::Dos& dos = host::dos();
  if (created) {
    dos.Delete(name.view());
    return;
  }
  int handle = -1;
  if (dos.Open(name.view(), host::Access::kReadWrite, handle) != 0) return;
  if (dos.Seek(handle, start) == 0) dos.Truncate(handle);
  dos.Close(handle);
}

}  // namespace

// The search allows every attribute, so a read-only log is found and appended to
// (which fails, losing the line) rather than created anew over it. A line goes in whole
// or not at all: a full disk must not leave half of it for the next run to continue.
void LogBootLine(const base::String255& line) {
  if (StartupDirectory.empty()) return;  // none yet: the start was on no drive
  const base::String255 name = StartupDirectory + "\\ORVABOOT.TXT";
  runtime::IoResult();  // a code left by the caller would make the text layer write nothing
  host::SearchRec search;
  const bool exists = host::dos().FindFirst(name.view(), host::attr::kAnyFile, search) == 0;
  runtime::TextFile log;
  runtime::AssignText(log, name);
  if (exists)
    runtime::AppendText(log);
  else
    runtime::RewriteText(log);
  const bool opened = log.mode == runtime::TextFile::Mode::kOutput;
  bool ends_inside_a_line = false;
  const std::uint32_t start = opened && exists ? LineStart(log, ends_inside_a_line) : 0;
  runtime::WriteLine(log, ends_inside_a_line ? "\r\n" + std::string(line.view()) : line.view());
  runtime::CloseText(log);
  if (runtime::IoResult() != 0 && opened) TakeBackLine(name, !exists, start);
}

}  // namespace runtime
