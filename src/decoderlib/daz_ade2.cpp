#include "decoderlib/daz_ade2.h"

#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "host/decoder_loader.h"

namespace decoderlib {

namespace {

struct Stream {
  mpg123_handle* handle = nullptr;
  // The frame that find decoded, held in libmpg123's own buffer until decode copies it.
  const unsigned char* frame = nullptr;
  std::size_t frame_bytes = 0;
  bool frame_ready = false;
  long rate = 0;  // 0 until the first frame
  int channels = 0;
  bool format_changed = false;
};

// Lives as long as the library is loaded; unloading frees the decoding states.
struct Streams {
  std::array<Stream, kStreams> stream{};
  ~Streams() {
    for (Stream& s : stream) mpg123_delete(s.handle);
  }
};
Streams streams;

// 16-bit signed little-endian at the stream's own rate and channel count: every rate
// is allowed, so libmpg123 never resamples.
bool Configure(mpg123_handle* handle) {
  if (mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_ENDIAN, 0) != MPG123_OK)
    return false;
  mpg123_format_none(handle);
  const long* rates = nullptr;
  std::size_t count = 0;
  mpg123_rates(&rates, &count);
  for (std::size_t i = 0; i < count; ++i)
    if (mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) !=
        MPG123_OK)
      return false;
  return true;
}

std::uint16_t Reset(Stream& s) {
  static const bool initialised = mpg123_init() == MPG123_OK;
  if (!initialised) return kOutOfMemory;
  if (s.handle == nullptr) {
    s.handle = mpg123_new(nullptr, nullptr);
    if (s.handle == nullptr) return kOutOfMemory;
    if (!Configure(s.handle)) {
      mpg123_delete(s.handle);
      s.handle = nullptr;
      return kOutOfMemory;
    }
  }
  mpg123_handle* handle = s.handle;
  s = Stream{};
  s.handle = handle;
  // Opening the feed again drops whatever input and frame the stream still held.
  return mpg123_open_feed(handle) == MPG123_OK ? kOk : kOutOfMemory;
}

// The first format is the stream's; any later one stops it.
bool AcceptFormat(Stream& s) {
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(s.handle, &rate, &channels, &encoding) != MPG123_OK) return false;
  if (encoding != MPG123_ENC_SIGNED_16 || channels < 1 || channels > 2) return false;
  if (s.rate == 0) {
    s.rate = rate;
    s.channels = channels;
    return true;
  }
  return rate == s.rate && channels == s.channels;
}

std::uint16_t Feed(Stream& s, const void* input, std::uint16_t* available) {
  if (input == nullptr || available == nullptr) return kMissingArgument;
  if (*available > kInputCapacity) return kFeedTooLarge;
  const std::uint16_t count = *available;
  *available = 0;  // all taken: the caller refills the buffer from its start
  if (s.format_changed) return kFormatChanged;
  if (count == 0) return kOk;
  const int r = mpg123_feed(s.handle, static_cast<const unsigned char*>(input), count);
  return r == MPG123_OK ? kOk : kOutOfMemory;
}

// Decodes the next whole frame into libmpg123's buffer, where decode picks it up.
std::uint16_t FindFrame(Stream& s) {
  if (s.format_changed) return kFormatChanged;
  while (!s.frame_ready) {
    off_t number = 0;
    unsigned char* audio = nullptr;
    std::size_t bytes = 0;
    switch (mpg123_decode_frame(s.handle, &number, &audio, &bytes)) {
      case MPG123_OK:
        // A frame that gave no samples is skipped, as a whole-file decode skips it.
        s.frame = audio;
        s.frame_bytes = bytes;
        s.frame_ready = audio != nullptr && bytes > 0;
        break;
      case MPG123_NEW_FORMAT:
        if (!AcceptFormat(s)) {
          s.format_changed = true;
          return kFormatChanged;
        }
        break;
      case MPG123_NEED_MORE:
      case MPG123_DONE:
        return kFindNeedsInput;
      default:
        return kBadData;
    }
  }
  return kOk;
}

std::uint16_t DecodeFrame(Stream& s, void* output, std::uint16_t* output_length) {
  if (output == nullptr || output_length == nullptr) return kMissingArgument;
  if (!s.frame_ready) {
    const std::uint16_t found = FindFrame(s);
    if (found != kOk) return found == kFindNeedsInput ? std::uint16_t{kDecodeNeedsInput} : found;
  }
  s.frame_ready = false;
  if (s.frame_bytes > std::min<std::size_t>(kMaxFrameBytes, *output_length)) {
    *output_length = 0;
    return kFrameTooLarge;
  }
  std::memcpy(output, s.frame, s.frame_bytes);
  *output_length = static_cast<std::uint16_t>(s.frame_bytes);
  return kOk;
}

std::uint16_t Dispatch(Stream& s, void* input, std::uint16_t* available, std::uint8_t command,
                       void* output, std::uint16_t* output_length) {
  if (command == kReset) return Reset(s);
  if (s.handle == nullptr) return kNotReset;
  switch (command) {
    case kFeed:
      return Feed(s, input, available);
    case kFindFrame:
      return FindFrame(s);
    case kDecodeFrame:
      return DecodeFrame(s, output, output_length);
    default:
      return kUnknownCommand;
  }
}

}  // namespace

}  // namespace decoderlib

extern "C" {

[[gnu::visibility("default")]] extern const host::DecoderInterfaceTag daz_ade2_interface;
const host::DecoderInterfaceTag daz_ade2_interface = host::kDecoderInterfaceTag;

[[gnu::visibility("default")]] std::uint16_t daz_ade2_entry(void* input, std::uint16_t* available,
                                                            std::uint8_t command,
                                                            std::uint8_t stream, void* output,
                                                            std::uint16_t* output_length) {
  if (stream >= decoderlib::kStreams) return decoderlib::kBadStream;
  return decoderlib::Dispatch(decoderlib::streams.stream[stream], input, available, command, output,
                              output_length);
}

}  // extern "C"
