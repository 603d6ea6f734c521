// The program's threads beside its main one: how many the loudness meter measures on.
// The Linux machine sets it from ZARYSEK_LOUDNESS_THREADS; without it (tests, fakes)
// the meter takes its default.
#pragma once

namespace host {

// The most the meter uses, and its default: more would only wait for the decoding.
inline constexpr unsigned kMostMeterThreads = 6;

// 1 to kMostMeterThreads; anything else is taken as the most.
void SetMeterThreads(unsigned threads);
unsigned MeterThreads();

}  // namespace host
