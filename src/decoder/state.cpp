/*
 * Overwrites the shared record with defaults; this frees no heap block.
 */
#include "decoder/state.h"

#include "decoder/decoder.h"

namespace decoder {

void ResetState() {
  DecoderLibrary = {};
}

}  // namespace decoder
