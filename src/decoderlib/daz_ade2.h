// The decoder library DAZ_ADE2.BIN: MPEG audio Layer I and II (MPEG-1, MPEG-2 LSF,
// MPEG 2.5) to 16-bit little-endian PCM, one frame per call, through libmpg123 in feed
// mode. The entry and the interface tag are declared in host/decoder_loader.h.
//
// Input reaches a stream only through feed: the library copies `*available` bytes from
// the start of the input buffer and sets the count to 0, so the caller may overwrite
// the buffer at once. Find and decode take no input of their own.
#pragma once

#include <cstdint>

namespace decoderlib {

enum Command : std::uint8_t {
  kReset = 0,        // starts the stream afresh; 0 when ready
  kDecodeFrame = 1,  // the frame found (or the next one) into the output buffer
  kFindFrame = 2,    // looks for the next whole frame in the input fed so far
  kFeed = 5,         // takes the input buffer's available bytes
};

enum Result : std::uint16_t {
  kOk = 0,
  kFindNeedsInput = 3,
  kDecodeNeedsInput = 6,
  kUnknownCommand = 10,
  kBadStream = 11,        // stream number outside 0 .. kStreams - 1
  kMissingArgument = 12,  // a pointer the command needs is null
  kNotReset = 13,         // the stream was never reset
  kBadData = 14,          // the input could not be parsed or decoded
  kFormatChanged = 15,    // rate or channels changed; the stream stays stopped until reset
  kFrameTooLarge = 16,    // the frame does not fit the output; it is dropped
  kFeedTooLarge = 17,     // more than kInputCapacity bytes declared; nothing taken
  kOutOfMemory = 18,      // reset could not set up the decoding state
};

inline constexpr int kStreams = 4;
inline constexpr std::uint16_t kInputCapacity = 4096;
inline constexpr std::uint16_t kMaxFrameBytes = 4608;  // 1152 stereo samples of 16 bits

}  // namespace decoderlib
