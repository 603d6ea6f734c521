// Until the start-up diagnostics exist, the boot log is written here as designed:
// appended in the start-up directory, losing the line silently when it cannot be written.
#include "platform/boot_log.h"
