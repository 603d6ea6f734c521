// The two-tone error signal of the error report and of the batch's failures.
#pragma once

namespace driver {

// 300 Hz for 100 ms, then 200 Hz for 200 ms; returns when the tone has ended.
void ErrorTone();

}  // namespace driver
