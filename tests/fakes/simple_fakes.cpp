/*
 * Advances virtual time without sleeping; past the limit ADD_FAILURE only records, so the throw
 * ends the wait.
 */
#include "fakes/simple_fakes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace fakes {

void FakeClock::DelayMs(std::uint32_t ms) {
  now += ms;
  delays.push_back(ms);
  if (now <= kPatienceMs) return;
  ADD_FAILURE() << "the program waited " << now << " ms of fake time: nobody answers it";
  throw std::runtime_error("a wait without end");
}

}  // namespace fakes
