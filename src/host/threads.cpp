/*
 * Holds the meter thread count in an atomic, so threads can read it while another sets it.
 */
#include "host/threads.h"

#include <atomic>

namespace host {

namespace {

std::atomic<unsigned> Threads = kMostMeterThreads;

}  // namespace

void SetMeterThreads(unsigned threads) {
  // 0 and counts above kMostMeterThreads both become kMostMeterThreads.
  Threads = threads >= 1 && threads <= kMostMeterThreads ? threads : kMostMeterThreads;
}

unsigned MeterThreads() {
  return Threads;
}

}  // namespace host
