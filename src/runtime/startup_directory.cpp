#include "runtime/startup_directory.h"

namespace runtime {

base::ShortString<67> StartupDirectory;

}  // namespace runtime
