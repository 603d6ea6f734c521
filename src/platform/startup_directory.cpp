/*
 * Defines the shared directory text from which the boot log builds its path.
 */
#include "platform/startup_directory.h"

namespace platform {

base::ShortString<255> StartupDirectory;

}  // namespace platform
