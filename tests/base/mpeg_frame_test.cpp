/*
 * Checks MPEG audio header reading against hand-made bytes: raw bit fields, validity and frame
 * length, the size of a leading ID3v2 tag, the search for a first frame and the VBRI mark. Frames
 * builds the streams by repeating a zero-padded header, and Text and operator+ join tags or junk
 * to them. Each test walks a table and names the row in a failure.
 */
#include "base/mpeg_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The header is taken by value because it grows into the frame itself. Frames(header, 3, 288)
// gives 864 bytes with headers at 0, 288 and 576; a length below four would cut the header.
Bytes Frames(Bytes header, int count, std::size_t length) {
  header.resize(length, 0);
  Bytes frames;
  for (int i = 0; i < count; ++i) frames.insert(frames.end(), header.begin(), header.end());
  return frames;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// MpegHeaderFields splits the bytes without judging them: valid stays false even for a good
// header, and reserved values come out as they are.
TEST(MpegHeaderFields, EachFieldFromItsBitsWhateverTheyHold) {
  struct Case {
    const char* what;
    Bytes bytes;
    int version, layer, bit_rate_index, frequency_index, padding, mode;
  };
  // The layer is 4 minus its two bits, so the reserved bits 00 read as 4. In the first row 0xFD
  // holds version bits 11 and layer bits 10, giving 3 and 2; 0xC4 is 1100 01 0 0, giving bit-rate
  // index 12, frequency index 1 and no padding.
  const Case cases[] = {
      {"Layer II 256 kbit/s 48 kHz", {0xFF, 0xFD, 0xC4, 0x00}, 3, 2, 12, 1, 0, 0},
      {"padded, single channel", {0xFF, 0xFD, 0x06, 0xC0}, 3, 2, 0, 1, 1, 3},
      {"MPEG 2.5 Layer III", {0xFF, 0xE3, 0x90, 0x40}, 0, 3, 9, 0, 0, 1},
      {"reserved version and layer", {0xFF, 0xE9, 0xFC, 0x80}, 1, 4, 15, 3, 0, 2},
      {"no sync at all", {0x00, 0x1A, 0x52, 0x40}, 3, 3, 5, 0, 1, 1},
  };
  for (const Case& c : cases) {
    const base::MpegHeader h = base::MpegHeaderFields(c.bytes.data());
    EXPECT_FALSE(h.valid) << c.what;
    EXPECT_EQ(h.version, c.version) << c.what;
    EXPECT_EQ(h.layer, c.layer) << c.what;
    EXPECT_EQ(h.bit_rate_index, c.bit_rate_index) << c.what;
    EXPECT_EQ(h.frequency_index, c.frequency_index) << c.what;
    EXPECT_EQ(h.padding, c.padding) << c.what;
    EXPECT_EQ(h.mode, c.mode) << c.what;
  }
}

TEST(MpegHeader, FieldsAndFrameLengths) {
  const struct {
    const char* name;
    Bytes header;
    bool valid;
    std::uint32_t rate;
    int channels;
    std::uint32_t length;
  } rows[] = {
      {"Layer II 256 kbit/s 48 kHz", {0xFF, 0xFD, 0xC4, 0x00}, true, 48000, 2, 768},
      {"Layer II 128 kbit/s 44.1 kHz, padded", {0xFF, 0xFD, 0x82, 0x40}, true, 44100, 2, 418},
      {"Layer II 64 kbit/s 32 kHz mono", {0xFF, 0xFD, 0x48, 0xC0}, true, 32000, 1, 288},
      {"Layer I 448 kbit/s 32 kHz, padded", {0xFF, 0xFF, 0xEA, 0x80}, true, 32000, 2, 672 + 4},
      {"Layer III 128 kbit/s 44.1 kHz", {0xFF, 0xFB, 0x90, 0x64}, true, 44100, 2, 417},
      {"MPEG-2 Layer II 64 kbit/s 22.05 kHz", {0xFF, 0xF5, 0x80, 0x00}, true, 22050, 2, 417},
      {"MPEG-2 Layer III 80 kbit/s 22.05 kHz", {0xFF, 0xF3, 0x90, 0xC4}, true, 22050, 1, 261},
      {"MPEG 2.5 Layer III 8 kHz", {0xFF, 0xE3, 0x18, 0xC0}, true, 8000, 1, 72},
      {"free format", {0xFF, 0xFD, 0x04, 0xC0}, true, 48000, 1, 0},
      {"no sync", {0xFF, 0x7D, 0xC4, 0x00}, false, 0, 2, 0},
      {"reserved version", {0xFF, 0xED, 0xC4, 0x00}, false, 0, 2, 0},
      {"reserved layer", {0xFF, 0xF9, 0x90, 0x00}, false, 0, 2, 0},
      {"bit-rate index 15", {0xFF, 0xFD, 0xF0, 0x00}, false, 0, 2, 0},
      {"frequency index 3", {0xFF, 0xFD, 0x4C, 0x00}, false, 0, 2, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const base::MpegHeader h = base::ParseMpegHeader(row.header.data());
    EXPECT_EQ(h.valid, row.valid);
    if (!row.valid) continue;
    EXPECT_EQ(h.rate, row.rate);
    EXPECT_EQ(h.channels(), row.channels);
    EXPECT_EQ(h.length(), row.length);
  }
}

// The size bytes carry seven bits each, so 2 and 1 mean 2 * 128 + 1 = 257, and a byte with its top
// bit set voids the tag. Flag 0x10 announces the ten-byte footer. Zero means no usable tag, also
// when fewer than ten bytes are given.
TEST(MpegHeader, Id3v2TagSizeCountsHeaderBodyAndFooter) {
  const struct {
    const char* name;
    Bytes bytes;
    std::size_t size;
  } rows[] = {
      {"a tag of 257 bytes", {'I', 'D', '3', 4, 0, 0x00, 0, 0, 2, 1}, 10 + 257},
      {"with a footer", {'I', 'D', '3', 4, 0, 0x10, 0, 0, 2, 1}, 10 + 257 + 10},
      {"a size byte of 8 bits", {'I', 'D', '3', 4, 0, 0x00, 0, 0, 0x80, 1}, 0},
      {"version 0xFF", {'I', 'D', '3', 0xFF, 0, 0x00, 0, 0, 2, 1}, 0},
      {"no tag", {'I', 'D', '4', 4, 0, 0x00, 0, 0, 2, 1}, 0},
      {"too short to tell", {'I', 'D', '3', 4, 0, 0x00, 0, 0, 2}, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(base::Id3v2TagSize(row.bytes.data(), row.bytes.size()), row.size);
  }
}

// A frame of known length counts when another frame or a tag follows at that length, or when the
// data ends exactly there and at_end is set. kNone reports the size of the data as its position.
// kNeedMore reports the first position still undecided: 50 bytes of junk give 47, as the last
// three are too few for a header.
TEST(MpegHeader, FirstFrameCountsWhenTheNextFollowsAtItsLength) {
  using Search = base::MpegFrameSearch;
  const Bytes stream = Frames({0xFF, 0xFD, 0x48, 0x00}, 3, 288);
  // Bit-rate index 0 gives no length, so 500 has to be measured from one header to the next. The
  // lower bound is 144 * 16000 / 32000 = 72, which is why 40-byte frames are measured as 80.
  const Bytes free_format = Frames({0xFF, 0xFD, 0x08, 0x00}, 3, 500);
  const Bytes one = Frames({0xFF, 0xFD, 0x48, 0x00}, 1, 288);
  const struct {
    const char* name;
    Bytes data;
    bool at_end;
    Search::Outcome outcome;
    std::size_t at;
    std::uint32_t length;
  } rows[] = {
      {"at the start", stream, true, Search::kFound, 0, 288},
      {"behind junk", Bytes(77, 0x5A) + stream, true, Search::kFound, 77, 288},
      {"behind a cut frame", Bytes(stream.begin(), stream.begin() + 100) + stream, true,
       Search::kFound, 100, 288},
      {"one frame, the data ending with it", Frames({0xFF, 0xFD, 0x48, 0x00}, 1, 288), true,
       Search::kFound, 0, 288},
      {"one frame, more may follow", Frames({0xFF, 0xFD, 0x48, 0x00}, 1, 288), false,
       Search::kNeedMore, 0, 0},
      {"a frame cut by the end", Bytes(stream.begin(), stream.begin() + 200), true, Search::kNone,
       200, 0},
      // A lone frame in front of a tag is a stream; in front of anything else it is not.
      {"one frame, an ID3v1 tag", one + Text("TAG") + Bytes(125, ' '), false, Search::kFound, 0,
       288},
      {"one frame, an APE tag", one + Text("APETAGEX") + Bytes(24, 0), false, Search::kFound, 0,
       288},
      {"one frame, a Lyrics3 tag", one + Text("LYRICSBEGIN") + Bytes(20, 'a'), false,
       Search::kFound, 0, 288},
      {"one frame, an ID3v2 tag", one + Bytes{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 9} + Bytes(9, 0),
       false, Search::kFound, 0, 288},
      {"one frame, the start of a tag's mark, more may follow", one + Text("APETA"), false,
       Search::kNeedMore, 0, 0},
      {"one frame, the start of a tag's mark at the end", one + Text("APETA"), true, Search::kNone,
       293, 0},
      {"one frame, then text", one + Text("TAB and more"), true, Search::kNone, 300, 0},
      {"one frame, then an ID3v2 mark with a size of 8 bits",
       one + Bytes{'I', 'D', '3', 4, 0, 0, 0, 0, 0x80, 9}, true, Search::kNone, 298, 0},
      {"junk only, more may follow", Bytes(50, 0x5A), false, Search::kNeedMore, 47, 0},
      {"free format", Bytes(33, 0) + free_format, true, Search::kFound, 33, 500},
      // Never measured shorter than at half the lowest bit rate (72 bytes here).
      {"free format, 40-byte frames taken two at a time", Frames({0xFF, 0xFD, 0x08, 0x00}, 6, 40),
       true, Search::kFound, 0, 80},
      {"free format, the third header not yet there",
       Bytes(free_format.begin(), free_format.begin() + 700), false, Search::kNeedMore, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Search found = base::FindMpegFrame(row.data.data(), row.data.size(), row.at_end);
    EXPECT_EQ(found.outcome, row.outcome);
    EXPECT_EQ(found.at, row.at);
    EXPECT_EQ(found.length, row.length);
  }
}

// A VBRI frame is told by its mark 32 bytes past the header, in Layer III only.
TEST(MpegHeader, VbriFrameIsToldByItsMark) {
  // The mark goes at 36, four header bytes plus 32, so length must be at least 40 for the copy to
  // stay inside the frame.
  const auto frame = [](Bytes header, std::size_t length) {
    Bytes bytes = Frames(std::move(header), 1, length);
    const Bytes mark = Text("VBRI");
    std::copy(mark.begin(), mark.end(), bytes.begin() + 36);
    return bytes;
  };
  const Bytes layer3 = frame({0xFF, 0xFB, 0x90, 0x44}, 417);
  Bytes mark_elsewhere = layer3;
  // Moves the mark from 36 to 37 and leaves the header intact, so only the position can decide
  // this row.
  mark_elsewhere.insert(mark_elsewhere.begin() + 4, 0);
  const struct {
    const char* name;
    Bytes bytes;
    bool vbri;
  } rows[] = {
      {"Layer III", layer3, true},
      {"MPEG-2 Layer III, mono", frame({0xFF, 0xF3, 0x90, 0xC4}, 261), true},
      {"the mark a byte later", mark_elsewhere, false},
      {"Layer II", frame({0xFF, 0xFD, 0xC4, 0x00}, 768), false},
      {"an audio frame", Frames({0xFF, 0xFB, 0x90, 0x44}, 1, 417), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const base::MpegHeader h = base::ParseMpegHeader(row.bytes.data());
    EXPECT_EQ(base::IsVbriFrame(h, row.bytes.data(), h.length()), row.vbri);
  }
}

}  // namespace
