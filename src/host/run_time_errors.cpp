#include "host/run_time_errors.h"

#include <signal.h>

namespace host {

RunTimeGuard InstalledRunTimeGuard = nullptr;

void RunGuarded(void (*body)()) {
  if (InstalledRunTimeGuard) {
    InstalledRunTimeGuard(body);
  } else {
    body();
  }
}

// A fault's signal that is blocked where it happens is not held back: the system ends
// the process with it.
void KeepSignalsOffThisThread() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

}  // namespace host
