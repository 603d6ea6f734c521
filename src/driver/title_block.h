// The title block: the program's name and version and the settings in force, at the top
// of the screen before the batch starts.
#pragma once

namespace driver {

// On the screen when graphics runs (mirrored for an operator on a terminal), else on the
// text console.
void ShowTitleBlock();

}  // namespace driver
