// The sound-file library's switches put back as a fresh process has them.
#pragma once

namespace soundfile {

void ResetState();

}  // namespace soundfile
