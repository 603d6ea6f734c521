// The decoder library DAZ_ADE2.BIN: MPEG audio Layer I and II (MPEG-1, MPEG-2 LSF,
// MPEG 2.5) to 16-bit little-endian PCM, one frame per call, through libmpg123 in feed
// mode. The entry and the interface tag are declared in host/decoder_loader.h, the
// commands and results in host/decoder_protocol.h.
//
// The library frames the stream itself: an ID3v2 tag at the start, junk and cut frames
// are passed over, and the first format found is the stream's: a later change of rate
// or channels is converted into it.
#pragma once

#include "host/decoder_protocol.h"

namespace decoderlib {

using Command = host::DecoderCommand;
using Result = host::DecoderResult;

inline constexpr int kStreams = host::kDecoderStreams;
inline constexpr std::uint16_t kInputCapacity = host::kDecoderInputCapacity;
inline constexpr std::uint16_t kMaxFrameBytes = host::kDecoderMaxFrameBytes;
inline constexpr std::uint16_t kFormatBytes = host::kDecoderFormatBytes;

}  // namespace decoderlib
