// The decoder library's record put back as a fresh process has it (nothing loaded).
#pragma once

namespace decoder {

void ResetState();

}  // namespace decoder
