// The program's globals put back as a fresh process has them, so that one process can
// run the program's parts many times over (the unit tests do, one test after another).
#pragma once

namespace driver {

// Every folder's state, from the run-time up to the driver's own (settings, INI name,
// the batch's records, buffers and count, the envelope's block size). The machine in use
// is not touched.
void ResetProgramState();

}  // namespace driver
