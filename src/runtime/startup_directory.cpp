#include "platform/startup_directory.h"

namespace platform {

base::ShortString<67> StartupDirectory;

}  // namespace platform
