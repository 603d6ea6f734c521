/*
 * Overwrites the whole CurrentDescription with a default record, keeping no earlier field.
 */
#include "riff/state.h"

#include "riff/description.h"

namespace riff {

void ResetState() {
  CurrentDescription = {};
}

}  // namespace riff
