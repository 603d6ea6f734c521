#include "decoderlib/daz_ade2.h"

#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/mpeg_frame.h"
#include "host/decoder_loader.h"

namespace decoderlib {

namespace {

using base::MpegHeader;

// Input a stream holds that is not yet framed: more than any search for a frame needs.
constexpr std::size_t kHeldCapacity = std::size_t{8} * kInputCapacity;

struct Stream {
  mpg123_handle* handle = nullptr;
  // Fed bytes; those before `used` are framed or skipped already.
  std::vector<unsigned char> input;
  std::size_t used = 0;
  std::size_t skip = 0;      // bytes of a tag still to pass over
  bool tag_checked = false;  // an ID3v2 tag counts only at the very start
  bool in_sync = false;      // `used` is where the last frame ended
  bool ended = false;        // the caller fed an empty block: its input has ended
  bool flushed = false;      // libmpg123 was told that no frame follows the last one
  bool handed_any = false;   // libmpg123 was given a frame
  MpegHeader last;           // the last frame given
  std::array<unsigned char, 4> last_header{};
  std::uint32_t free_length = 0;         // a free-format frame's length, its padding slot left out
  std::vector<unsigned char> rewritten;  // a free-format frame in its standard form
  // The decoded frame, in libmpg123's own buffer, until decode has copied all of it.
  const unsigned char* frame = nullptr;
  std::size_t frame_bytes = 0;
  // The stream's first format, which every later frame is decoded to; 0 until then.
  long rate = 0;
  int channels = 0;
  bool format_fixed = false;
  bool format_changed = false;  // libmpg123 could not convert a later frame
};

// Lives as long as the library is loaded; unloading frees the decoding states.
struct Streams {
  std::array<Stream, kStreams> stream{};
  ~Streams() {
    for (Stream& s : stream) mpg123_delete(s.handle);
  }
};
Streams streams;

// A fresh decoding state: nothing of an earlier stream (format, held input, counters)
// survives a reset, which reopening the same handle would not promise.
Result Reset(Stream& s) {
  static const bool initialised = mpg123_init() == MPG123_OK;
  if (!initialised) return Result::kOutOfMemory;
  mpg123_delete(s.handle);
  s = Stream{};
  s.handle = mpg123_new(nullptr, nullptr);
  if (s.handle == nullptr) return Result::kOutOfMemory;
  if (mpg123_param(s.handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_ENDIAN, 0) ==
          MPG123_OK &&
      mpg123_open_feed(s.handle) == MPG123_OK)
    return Result::kOk;
  mpg123_delete(s.handle);
  s.handle = nullptr;
  return Result::kOutOfMemory;
}

// ---- Free format ----------------------------------------------------------------------

// Layer II's bit-allocation table for a bit rate per channel (kbit/s): the standard one
// at the standard rates, and between them that of the next standard rate up, as
// encoders choose for free format (twolame at 88 kbit/s per channel takes the table of
// 96).
int AllocationTable(std::uint32_t rate, std::uint32_t per_channel) {
  if (per_channel <= 48) return rate == 32000 ? 3 : 2;
  if (per_channel <= 80 || rate == 48000) return 0;
  return 1;
}

// libmpg123 picks Layer II's bit-allocation table by the bit-rate index and takes index 0
// for the table of 27 sub-bands, whatever the real bit rate: a free-format stream at
// 32 or 44.1 kHz above 80 kbit/s per channel (or any stream below 56) is read with the
// wrong table and decodes to noise. So a free-format frame is handed over as a frame of
// a standard bit rate whose table is the same and whose frame holds it, the rest of the
// longer frame zero (ancillary data, which nothing reads). Layer III is left alone: its
// frames point back into earlier frames' bytes, which padding would move. False when
// no standard bit rate fits.
bool RewriteFreeFormat(const MpegHeader& h, const unsigned char* frame, std::uint32_t length,
                       std::vector<unsigned char>& out) {
  if (h.layer == 3) return false;
  const std::uint32_t padding = h.padding * h.slot_bytes();
  const std::uint32_t base = length - padding;
  // The stream's bit rate, the lowest whose frames are `base` bytes long.
  const std::uint32_t per_kbps = h.layer == 1 ? 12000 : h.samples() / 8 * 1000;
  const std::uint32_t units = h.layer == 1 ? base / 4 : base;
  const std::uint32_t kbps = (units * h.rate + per_kbps - 1) / per_kbps;
  const bool by_table = h.layer == 2 && h.mpeg1();
  const int table = AllocationTable(h.rate, kbps / h.channels());
  for (std::uint8_t index = 1; index < 15; ++index) {
    MpegHeader standard = h;
    standard.bit_rate_index = index;
    standard.bit_rate = base::MpegBitRates[(h.layer - 1u + (h.mpeg1() ? 0u : 3u)) * 15 + index];
    const std::uint32_t standard_length = standard.length();
    if (standard_length < length) continue;
    if (by_table && AllocationTable(h.rate, standard.bit_rate / h.channels()) != table) continue;
    out.assign(frame, frame + length);
    out.resize(standard_length, 0);
    out[2] = static_cast<unsigned char>((out[2] & 0x0F) | index << 4);
    return true;
  }
  return false;
}

// ---- Framing --------------------------------------------------------------------------

// The first format is the stream's: libmpg123 is held to it, so that a later change of
// rate or channels is resampled or mixed into it instead of ending the stream.
void FixFormat(Stream& s, const MpegHeader& h) {
  if (s.format_fixed) return;
  s.format_fixed = true;
  mpg123_format_none(s.handle);
  mpg123_format(s.handle, static_cast<long>(h.rate),
                h.channels() == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
}

void Hand(Stream& s, const MpegHeader& h, const unsigned char* frame, std::uint32_t length) {
  FixFormat(s, h);
  const unsigned char* bytes = frame;
  std::size_t count = length;
  if (h.free_format() && RewriteFreeFormat(h, frame, length, s.rewritten)) {
    bytes = s.rewritten.data();
    count = s.rewritten.size();
  }
  mpg123_feed(s.handle, bytes, count);
  s.last = h;
  std::memcpy(s.last_header.data(), bytes, 4);
  s.handed_any = true;
}

// A frame's length where the stream is in step: from its header, or for free format
// the stream's measured length. 0: the bytes there are not the stream's next frame.
std::uint32_t LengthInStep(const Stream& s, const MpegHeader& h) {
  if (!h.valid) return 0;
  if (!h.free_format()) return h.length();
  if (!base::SameMpegStream(s.last, h) || s.free_length == 0) return 0;
  return s.free_length + h.padding * h.slot_bytes();
}

// Gives libmpg123 the next whole frame; false when more input is needed (or, at the
// end, none is left: a frame cut by the end is dropped).
bool HandNextFrame(Stream& s) {
  for (;;) {
    const unsigned char* data = s.input.data() + s.used;
    const std::size_t size = s.input.size() - s.used;
    if (s.skip > 0) {
      const std::size_t n = std::min(s.skip, size);
      s.used += n;
      s.skip -= n;
      if (s.skip > 0) return false;
      continue;
    }
    if (!s.tag_checked) {
      if (size < 10 && !s.ended) return false;
      s.tag_checked = true;
      if ((s.skip = base::Id3v2TagSize(data, size)) > 0) continue;
    }
    std::size_t from = 0;
    if (s.in_sync) {
      if (size < 4) return false;
      const MpegHeader h = base::ParseMpegHeader(data);
      if (const std::uint32_t length = LengthInStep(s, h); length > 0) {
        if (size < length) return false;
        // libmpg123 passes over a Xing, Info or LAME frame itself, but would decode a
        // VBRI frame as a frame of silence in front of the audio.
        if (!s.handed_any && base::IsVbriFrame(h, data, length)) {
          s.used += length;
          continue;
        }
        Hand(s, h, data, length);
        s.used += length;
        return true;
      }
      s.in_sync = false;  // junk: the next real frame is looked for past it
      from = 1;
    }
    const base::MpegFrameSearch found = base::FindMpegFrame(data, size, s.ended, from);
    s.used += found.at;
    if (found.outcome != base::MpegFrameSearch::kFound) return false;
    const MpegHeader h = base::ParseMpegHeader(data + found.at);
    s.free_length = h.free_format() ? found.length - h.padding * h.slot_bytes() : 0;
    s.last = h;
    s.in_sync = true;
  }
}

// ---- Decoding -------------------------------------------------------------------------

// The first format decoded is the one reported; a later one means that libmpg123 could
// not hold the stream to it.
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

enum class Held : std::uint8_t { kFrame, kNeedsInput, kFormatChanged, kBadData };

// The next frame libmpg123 can decode from what it was given.
Held DecodeHeld(Stream& s) {
  for (;;) {
    off_t number = 0;
    unsigned char* audio = nullptr;
    std::size_t bytes = 0;
    switch (mpg123_decode_frame(s.handle, &number, &audio, &bytes)) {
      case MPG123_OK:
        // A frame that gave no samples is skipped, as a whole-file decode skips it.
        if (audio != nullptr && bytes > 0) {
          s.frame = audio;
          s.frame_bytes = bytes;
          return Held::kFrame;
        }
        break;
      case MPG123_NEW_FORMAT:
        if (!AcceptFormat(s)) return Held::kFormatChanged;
        break;
      case MPG123_NEED_MORE:
      case MPG123_DONE:
        return Held::kNeedsInput;
      default:
        return Held::kBadData;
    }
  }
}

Result Feed(Stream& s, const void* input, std::uint16_t* available) {
  if (input == nullptr || available == nullptr) return Result::kMissingArgument;
  if (*available > kInputCapacity) return Result::kFeedTooLarge;
  const std::uint16_t count = *available;
  if (s.input.size() - s.used + count > kHeldCapacity) return Result::kFeedTooLarge;
  *available = 0;  // all taken: the caller refills the buffer from its start
  if (s.format_changed) return Result::kFormatChanged;
  s.ended = count == 0;
  if (count == 0) return Result::kOk;
  s.input.erase(s.input.begin(), s.input.begin() + static_cast<std::ptrdiff_t>(s.used));
  s.used = 0;
  const auto* bytes = static_cast<const unsigned char*>(input);
  s.input.insert(s.input.end(), bytes, bytes + count);
  return Result::kOk;
}

// Decodes the next whole frame into libmpg123's buffer, where decode picks it up.
Result FindFrame(Stream& s) {
  if (s.format_changed) return Result::kFormatChanged;
  while (s.frame_bytes == 0) {
    switch (DecodeHeld(s)) {
      case Held::kFrame:
        continue;
      case Held::kFormatChanged:
        s.format_changed = true;
        return Result::kFormatChanged;
      case Held::kBadData:
        return Result::kBadData;
      case Held::kNeedsInput:
        break;
    }
    if (HandNextFrame(s)) {
      // All the whole frames held go at once: libmpg123 then asks for more only once
      // a refill.
      while (HandNextFrame(s)) {
      }
      continue;
    }
    // libmpg123 holds its first frame until it sees the next header: at the end one
    // is given, a copy of the last, so that the last whole frame comes out too.
    if (s.ended && s.handed_any && !s.flushed) {
      s.flushed = true;
      mpg123_feed(s.handle, s.last_header.data(), s.last_header.size());
      continue;
    }
    return Result::kFindNeedsInput;
  }
  return Result::kOk;
}

// A frame longer than the output (one resampled to a higher rate) comes in pieces.
Result DecodeFrame(Stream& s, void* output, std::uint16_t* output_length) {
  if (output == nullptr || output_length == nullptr) return Result::kMissingArgument;
  if (s.frame_bytes == 0) {
    const Result found = FindFrame(s);
    if (found != Result::kOk)
      return found == Result::kFindNeedsInput ? Result::kDecodeNeedsInput : found;
  }
  const std::size_t piece = std::min<std::size_t>(s.frame_bytes, kMaxFrameBytes);
  if (piece > *output_length) {
    s.frame_bytes = 0;
    *output_length = 0;
    return Result::kFrameTooLarge;
  }
  std::memcpy(output, s.frame, piece);
  s.frame += piece;
  s.frame_bytes -= piece;
  *output_length = static_cast<std::uint16_t>(piece);
  return Result::kOk;
}

Result Format(const Stream& s, void* output, std::uint16_t* output_length) {
  if (output == nullptr || output_length == nullptr) return Result::kMissingArgument;
  if (s.rate == 0) return Result::kNoFormatYet;
  if (*output_length < kFormatBytes) return Result::kFrameTooLarge;
  auto* out = static_cast<unsigned char*>(output);
  const auto rate = static_cast<std::uint16_t>(s.rate);
  const auto channels = static_cast<std::uint16_t>(s.channels);
  out[0] = static_cast<unsigned char>(rate);
  out[1] = static_cast<unsigned char>(rate >> 8);
  out[2] = static_cast<unsigned char>(channels);
  out[3] = static_cast<unsigned char>(channels >> 8);
  *output_length = kFormatBytes;
  return Result::kOk;
}

Result Dispatch(Stream& s, void* input, std::uint16_t* available, Command command, void* output,
                std::uint16_t* output_length) {
  if (command == Command::kReset) return Reset(s);
  if (s.handle == nullptr) return Result::kNotReset;
  switch (command) {
    case Command::kFeed:
      return Feed(s, input, available);
    case Command::kFindFrame:
      return FindFrame(s);
    case Command::kDecodeFrame:
      return DecodeFrame(s, output, output_length);
    case Command::kFormat:
      return Format(s, output, output_length);
    default:
      return Result::kUnknownCommand;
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
  if (stream >= decoderlib::kStreams) return host::Code(decoderlib::Result::kBadStream);
  return host::Code(decoderlib::Dispatch(decoderlib::streams.stream[stream], input, available,
                                         static_cast<decoderlib::Command>(command), output,
                                         output_length));
}

}  // extern "C"
