/*
 * Starts both hooks on empty procedures, so they can be called without a null test.
 */
#include "runtime/library_state.h"

namespace runtime {

std::uint16_t LastFileError = 0;
IdleProcedure IdleHook = NoIdle;
ErrorBoxProcedure ErrorBoxHook = NoErrorBox;

void NoIdle() {}

void NoErrorBox(std::int16_t, const base::String255&, const base::String255&) {}

}  // namespace runtime
