// The calls of the decoder library DAZ_ADE2.BIN: the commands the program gives and the
// results the library answers, shared by the program's caller and the library itself.
// Through the entry they travel as their numbers (a byte and a 16-bit word).
//
// Input reaches a stream only through feed: the library copies `*available` bytes from
// the start of the input buffer and sets the count to 0, so the caller may overwrite
// the buffer at once. Find and decode take no input of their own. A feed of 0 bytes
// says that the input has ended: the frame the library still holds is then decoded.
#pragma once

#include <cstdint>

namespace host {

enum class DecoderCommand : std::uint8_t {
  kReset = 0,        // starts the stream afresh, nothing of the last one kept; kOk when ready
  kDecodeFrame = 1,  // the frame found (or the next one) into the output buffer, at most
                     // kDecoderMaxFrameBytes a call: a longer one comes in pieces
  kFindFrame = 2,    // looks for the next whole frame in the input fed so far
  kFeed = 5,         // takes the input buffer's available bytes; none: the input has ended
  kFormat = 6,       // the rate and channels of the PCM decoded so far: two 16-bit
                     // little-endian numbers into the output buffer, kDecoderFormatBytes long;
                     // a library that does not know them answers anything but kOk
};

enum class DecoderResult : std::uint16_t {
  kOk = 0,
  kFindNeedsInput = 3,
  kDecodeNeedsInput = 6,
  kUnknownCommand = 10,
  kBadStream = 11,        // stream number outside 0 .. kDecoderStreams - 1
  kMissingArgument = 12,  // a pointer the command needs is null
  kNotReset = 13,         // the stream was never reset
  kBadData = 14,          // the input could not be parsed or decoded
  kFormatChanged = 15,    // a later format could not be converted to the first one; the
                          // stream stays stopped until reset
  kFrameTooLarge = 16,    // the frame does not fit the output; it is dropped
  kFeedTooLarge = 17,     // more than kDecoderInputCapacity bytes declared, or held; nothing taken
  kOutOfMemory = 18,      // reset could not set up the decoding state
  kNoFormatYet = 19,      // no frame has been decoded yet
};

// The numbers the entry passes.
constexpr std::uint8_t Code(DecoderCommand command) {
  return static_cast<std::uint8_t>(command);
}
constexpr std::uint16_t Code(DecoderResult result) {
  return static_cast<std::uint16_t>(result);
}

inline constexpr int kDecoderStreams = 4;
inline constexpr std::uint16_t kDecoderInputCapacity = 4096;
inline constexpr std::uint16_t kDecoderMaxFrameBytes = 4608;  // 1152 stereo samples of 16 bits
inline constexpr std::uint16_t kDecoderFormatBytes = 4;

}  // namespace host
