#include "host/run_time_errors.h"

namespace host {

RunTimeGuard InstalledRunTimeGuard = nullptr;

void RunGuarded(void (*body)()) {
  if (InstalledRunTimeGuard) {
    InstalledRunTimeGuard(body);
  } else {
    body();
  }
}

}  // namespace host
