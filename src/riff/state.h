// The description record put back as a fresh process has it.
#pragma once

namespace riff {

void ResetState();

}  // namespace riff
