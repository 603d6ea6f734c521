// The run-time's globals put back as a fresh process has them, so that one process can
// run the program's parts many times over (the unit tests do, one test after another).
#pragma once

namespace runtime {

// Exit procedures and the error number, the hooks, the file layer's open mode, pending
// result and guard, LastFileError, the start-up directory and the XMS detection.
void ResetState();

}  // namespace runtime
