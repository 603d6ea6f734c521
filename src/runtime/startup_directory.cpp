/*
 * Holds the one start-up directory, empty until the program captures it.
 */
#include "runtime/startup_directory.h"

namespace runtime {

base::ShortString<255> StartupDirectory;

}  // namespace runtime
