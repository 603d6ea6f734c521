// Until the start-up diagnostics exist, the boot log is written here as designed:
// appended in the start-up directory, losing the line silently when it cannot be written.
#include "platform/boot_log.h"

#include "host/machine.h"
#include "platform/startup_directory.h"
#include "riff/file_layer.h"

namespace platform {

void LogBootLine(std::string_view line) {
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
