#include "platform/boot_log.h"

#include "host/machine.h"
#include "platform/startup_directory.h"
#include "riff/file_layer.h"

namespace platform {

// The search allows every attribute, so a read-only log is found and appended to
// (which fails, losing the line) rather than created anew over it.
void LogBootLine(const base::String255& line) {
  const base::String255 name = StartupDirectory + "\\ORVABOOT.TXT";
  host::SearchRec search;
  const bool exists = host::dos().FindFirst(name.view(), host::attr::kAnyFile, search) == 0;
  riff::TextFile log;
  riff::AssignText(log, name);
  if (exists)
    riff::AppendText(log);
  else
    riff::RewriteText(log);
  riff::WriteLine(log, line);
  riff::CloseText(log);
  riff::IoResult();
}

}  // namespace platform
