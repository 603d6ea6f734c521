#include "riff/library_state.h"

namespace riff {

std::uint16_t LastFileError = 0;
IdleProcedure IdleHook = NoIdle;

void NoIdle() {}

}  // namespace riff
