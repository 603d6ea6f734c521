// MPEG audio frames as a stream carries them: which four bytes are a frame header, how
// long the frame is, and where the first real frame of a stream lies behind junk, a
// cut frame or a tag. The sound-file library reads a file's format with it and the
// decoder library frames its input with it, so both agree on where a stream starts.
// Header-only: the decoder library is built apart from the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace base {

// kbit/s: the ISO/IEC 11172-3 rows for Layers I, II, III, then the ISO/IEC 13818-3
// rows for the lower sampling frequencies; entry 0 (free format) is 0.
inline constexpr std::array<std::uint16_t, std::size_t{6} * 15> MpegBitRates{
    0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448,  //
    0, 32, 48, 56, 64,  80,  96,  112, 128, 160, 192, 224, 256, 320, 384,  //
    0, 32, 40, 48, 56,  64,  80,  96,  112, 128, 160, 192, 224, 256, 320,  //
    0, 32, 48, 56, 64,  80,  96,  112, 128, 144, 160, 176, 192, 224, 256,  //
    0, 8,  16, 24, 32,  40,  48,  56,  64,  80,  96,  112, 128, 144, 160,  //
    0, 8,  16, 24, 32,  40,  48,  56,  64,  80,  96,  112, 128, 144, 160,
};

// The longest frame looked for when a free-format stream's frame length is measured:
// above the longest frame of any bit rate a decoder must take.
inline constexpr std::size_t kMaxFreeFrameBytes = 4096;

struct MpegHeader {
  bool valid = false;
  std::uint8_t version = 0;         // 3 MPEG-1, 2 MPEG-2, 0 MPEG 2.5
  std::uint8_t layer = 0;           // 1, 2 or 3
  std::uint8_t bit_rate_index = 0;  // 0: free format
  std::uint8_t frequency_index = 0;
  std::uint8_t padding = 0;
  std::uint8_t mode = 0;       // 3: single channel
  std::uint32_t rate = 0;      // Hz
  std::uint16_t bit_rate = 0;  // kbit/s, 0 for free format

  bool mpeg1() const { return version == 3; }
  bool free_format() const { return bit_rate_index == 0; }
  int channels() const { return mode == 3 ? 1 : 2; }
  // Layer I pads by a slot of 4 bytes, the others by one byte.
  std::uint32_t slot_bytes() const { return layer == 1 ? 4 : 1; }
  std::uint32_t samples() const { return layer == 1 ? 384 : (layer == 3 && !mpeg1() ? 576 : 1152); }
  // The frame's bytes at that bit rate, its padding slot included.
  std::uint32_t LengthAt(std::uint32_t kbps) const {
    const std::uint32_t padding_bytes = padding * slot_bytes();
    if (layer == 1) return 12 * kbps * 1000 / rate * 4 + padding_bytes;
    return samples() / 8 * kbps * 1000 / rate + padding_bytes;
  }
  // 0 for free format: the stream alone tells.
  std::uint32_t length() const { return free_format() ? 0 : LengthAt(bit_rate); }
};

// The fields of four header bytes as their bits give them, whatever they hold: no sync
// or validity is asked (valid stays false, rate and bit_rate 0). The reserved layer
// code reads as layer 4, the reserved version as 1.
inline MpegHeader MpegHeaderFields(const std::uint8_t* b) {
  MpegHeader h;
  h.version = static_cast<std::uint8_t>((b[1] >> 3) & 3);
  h.layer = static_cast<std::uint8_t>(4 - ((b[1] >> 1) & 3));
  h.bit_rate_index = static_cast<std::uint8_t>(b[2] >> 4);
  h.frequency_index = static_cast<std::uint8_t>((b[2] >> 2) & 3);
  h.padding = static_cast<std::uint8_t>((b[2] >> 1) & 1);
  h.mode = static_cast<std::uint8_t>(b[3] >> 6);
  return h;
}

// The four bytes as a header; valid when the sync, version, layer, bit-rate index and
// sampling frequency are all ones a stream may carry.
inline MpegHeader ParseMpegHeader(const std::uint8_t* b) {
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return MpegHeader{};
  MpegHeader h = MpegHeaderFields(b);
  if (h.version == 1 || h.layer == 4 || h.bit_rate_index == 15 || h.frequency_index == 3) return h;
  static constexpr std::array<std::uint32_t, 3> kRates{44100, 48000, 32000};
  h.rate = kRates[h.frequency_index] >> (h.version == 3 ? 0 : (h.version == 2 ? 1 : 2));
  const std::size_t row = (h.layer - 1u) + (h.mpeg1() ? 0u : 3u);
  h.bit_rate = MpegBitRates[row * 15 + h.bit_rate_index];
  h.valid = true;
  return h;
}

// The fields that stay the same from frame to frame of one stream (the mode may move
// between stereo and joint stereo, the padding from frame to frame).
inline bool SameMpegStream(const MpegHeader& a, const MpegHeader& b) {
  return a.valid && b.valid && a.version == b.version && a.layer == b.layer &&
         a.frequency_index == b.frequency_index && a.free_format() == b.free_format();
}

// The bytes of an ID3v2 tag at the start of `size` bytes (footer included), 0 when they
// do not start one. Needs 10 bytes to tell.
inline std::size_t Id3v2TagSize(const std::uint8_t* b, std::size_t size) {
  if (size < 10 || b[0] != 'I' || b[1] != 'D' || b[2] != '3' || b[3] == 0xFF || b[4] == 0xFF)
    return 0;
  std::size_t body = 0;
  for (int i = 6; i < 10; ++i) {
    if (b[i] & 0x80) return 0;  // the size is stored 7 bits a byte
    body = body << 7 | b[i];
  }
  const bool footer = (b[5] & 0x10) != 0;
  return 10 + body + (footer ? 10 : 0);
}

// Whether the frame of `length` bytes at `frame` is a VBRI frame, the table of contents
// that Fraunhofer-style encoders put in front of a Layer III stream in place of its
// first audio frame: its mark stands 32 bytes past the header, whatever the mode.
inline bool IsVbriFrame(const MpegHeader& h, const std::uint8_t* frame, std::size_t length) {
  constexpr std::size_t kMarkAt = 4 + 32;
  return h.valid && h.layer == 3 && length >= kMarkAt + 4 &&
         std::string_view(reinterpret_cast<const char*>(frame + kMarkAt), 4) == "VBRI";
}

struct MpegFrameSearch {
  enum Outcome : std::uint8_t {
    kFound,     // a frame at `at`, `length` bytes long
    kNeedMore,  // nothing before `at` counts; more data must decide from there
    kNone,      // no frame in the data, which have ended
  };
  Outcome outcome = kNone;
  std::size_t at = 0;
  std::uint32_t length = 0;
};

namespace mpeg_detail {

enum class Verdict : std::uint8_t { kCounts, kFails, kUndecided };

// A free-format candidate's length: the distance to the next header of the same stream,
// confirmed by the header after that one where the data reach it.
inline Verdict FreeFormatLength(const std::uint8_t* data, std::size_t size, bool at_end,
                                std::size_t p, const MpegHeader& h, std::uint32_t& length) {
  // Free format is for rates the headers cannot name, never below half the lowest one.
  const std::size_t row = (h.layer - 1u) + (h.mpeg1() ? 0u : 3u);
  const std::size_t shortest = h.LengthAt(MpegBitRates[row * 15 + 1]) / 2;
  const std::size_t last = p + kMaxFreeFrameBytes;
  for (std::size_t q = p + shortest; q < last; ++q) {
    if (q + 4 > size) return at_end ? Verdict::kFails : Verdict::kUndecided;
    const MpegHeader next = ParseMpegHeader(data + q);
    if (!SameMpegStream(h, next)) continue;
    const std::size_t base = q - p - std::size_t{h.padding} * h.slot_bytes();
    const std::size_t after = q + base + std::size_t{next.padding} * next.slot_bytes();
    if (after + 4 > size) {
      if (!at_end) return Verdict::kUndecided;
    } else if (!SameMpegStream(h, ParseMpegHeader(data + after))) {
      continue;
    }
    length = static_cast<std::uint32_t>(q - p);
    return Verdict::kCounts;
  }
  return Verdict::kFails;
}

// Whether a tag that programs append to a stream starts at data[q, size): ID3v1,
// APEv2, Lyrics3 or an ID3v2 tag. Undecided while the bytes there could still become
// one; the longest mark is 11 bytes, so waiting for them never holds up a stream long.
inline Verdict TagAt(const std::uint8_t* data, std::size_t size, bool at_end, std::size_t q) {
  static constexpr std::array<std::string_view, 4> kMarks{"TAG", "APETAGEX", "LYRICSBEGIN", "ID3"};
  const std::size_t left = size - q;
  for (const std::string_view mark : kMarks) {
    const std::size_t seen = left < mark.size() ? left : mark.size();
    if (std::string_view(reinterpret_cast<const char*>(data + q), seen) != mark.substr(0, seen))
      continue;
    if (seen < mark.size()) {
      if (!at_end) return Verdict::kUndecided;
      continue;
    }
    if (mark != "ID3") return Verdict::kCounts;
    if (left < 10 && !at_end) return Verdict::kUndecided;
    if (Id3v2TagSize(data + q, left) > 0) return Verdict::kCounts;
  }
  return Verdict::kFails;
}

// Whether the header at p starts a real frame: the next header follows where its
// length says, or a tag does, or the data end there. A lone frame in front of a tag is
// a whole stream too.
inline Verdict Candidate(const std::uint8_t* data, std::size_t size, bool at_end, std::size_t p,
                         std::uint32_t& length) {
  const MpegHeader h = ParseMpegHeader(data + p);
  if (!h.valid) return Verdict::kFails;
  if (h.free_format()) return FreeFormatLength(data, size, at_end, p, h, length);
  length = h.length();
  const std::size_t next = p + length;
  if (next + 4 <= size)
    return ParseMpegHeader(data + next).valid ? Verdict::kCounts : TagAt(data, size, at_end, next);
  if (!at_end) return Verdict::kUndecided;
  return next <= size ? Verdict::kCounts : Verdict::kFails;
}

}  // namespace mpeg_detail

// The first real frame in data[from, size). `at_end`: nothing follows the data.
inline MpegFrameSearch FindMpegFrame(const std::uint8_t* data, std::size_t size, bool at_end,
                                     std::size_t from = 0) {
  using mpeg_detail::Verdict;
  for (std::size_t p = from; p + 4 <= size; ++p) {
    std::uint32_t length = 0;
    switch (mpeg_detail::Candidate(data, size, at_end, p, length)) {
      case Verdict::kCounts:
        return {MpegFrameSearch::kFound, p, length};
      case Verdict::kUndecided:
        return {MpegFrameSearch::kNeedMore, p, 0};
      case Verdict::kFails:
        break;
    }
  }
  if (at_end) return {MpegFrameSearch::kNone, size, 0};
  // The last three bytes may still begin a header.
  return {MpegFrameSearch::kNeedMore, size < from + 3 ? from : size - 3, 0};
}

}  // namespace base
