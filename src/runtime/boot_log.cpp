#include "runtime/boot_log.h"

#include "host/machine.h"
#include "runtime/file_layer.h"
#include "runtime/startup_directory.h"

namespace runtime {

// The search allows every attribute, so a read-only log is found and appended to
// (which fails, losing the line) rather than created anew over it.
void LogBootLine(const base::String255& line) {
  const base::String255 name = StartupDirectory + "\\ORVABOOT.TXT";
  host::SearchRec search;
  const bool exists = host::dos().FindFirst(name.view(), host::attr::kAnyFile, search) == 0;
  runtime::TextFile log;
  runtime::AssignText(log, name);
  if (exists)
    runtime::AppendText(log);
  else
    runtime::RewriteText(log);
  runtime::WriteLine(log, line);
  runtime::CloseText(log);
  runtime::IoResult();
}

}  // namespace runtime
