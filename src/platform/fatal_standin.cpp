// Stand-ins for the fatal end and the end with an error number until the exit
// procedure exists: the message on the console and exit code 0, nothing else.
#include <cstdlib>

#include "base/mazovia.h"
#include "base/text.h"
#include "host/machine.h"
#include "platform/fatal.h"

namespace platform {

void FatalError(std::string_view message) {
  host::console().WriteLine(message);
  host::dos().Exit(0);
  std::abort();  // Exit does not return; the compiler cannot see through the interface
}

void EndWithErrorNumber(std::uint16_t number) {
  host::console().WriteLine(std::string(base::Mz("Błąd numer: ")) + base::NumberText(number));
  host::dos().Exit(0);
  std::abort();  // Exit does not return; the compiler cannot see through the interface
}

}  // namespace platform
