// The decoder library DAZ_ADE2.BIN: MPEG audio Layer I and II (MPEG-1, MPEG-2 LSF,
// MPEG 2.5) to 16-bit little-endian PCM, one frame per call, through libmpg123 in feed
// mode. The entry and the interface tag are declared in host/decoder_loader.h.
//
// Input reaches a stream only through feed: the library copies `*available` bytes from
// the start of the input buffer and sets the count to 0, so the caller may overwrite
// the buffer at once. Find and decode take no input of their own. A feed of 0 bytes
// says that the input has ended: the frame the library still holds is then decoded.
//
// The library frames the stream itself: an ID3v2 tag at the start, junk and cut frames
// are passed over, and the first format found is the stream's: a later change of rate
// or channels is converted into it.
#pragma once

#include <cstdint>

namespace decoderlib {

enum Command : std::uint8_t {
  kReset = 0,        // starts the stream afresh, nothing of the last one kept; 0 when ready
  kDecodeFrame = 1,  // the frame found (or the next one) into the output buffer, at most
                     // kMaxFrameBytes a call: a longer one comes in pieces
  kFindFrame = 2,    // looks for the next whole frame in the input fed so far
  kFeed = 5,         // takes the input buffer's available bytes; none: the input has ended
  kFormat = 6,       // the rate and channels of the PCM decoded so far: two 16-bit
                     // little-endian numbers into the output buffer, length kFormatBytes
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
  kFormatChanged = 15,    // a later format could not be converted to the first one; the
                          // stream stays stopped until reset
  kFrameTooLarge = 16,    // the frame does not fit the output; it is dropped
  kFeedTooLarge = 17,     // more than kInputCapacity bytes declared, or held; nothing taken
  kOutOfMemory = 18,      // reset could not set up the decoding state
  kNoFormatYet = 19,      // no frame has been decoded yet
};

inline constexpr int kStreams = 4;
inline constexpr std::uint16_t kInputCapacity = 4096;
inline constexpr std::uint16_t kMaxFrameBytes = 4608;  // 1152 stereo samples of 16 bits
inline constexpr std::uint16_t kFormatBytes = 4;

}  // namespace decoderlib
