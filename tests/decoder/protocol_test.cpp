// The built DAZ_ADE2.BIN, loaded by the Linux loader and driven through CallDecoder as
// the batch drives it, against libmpg123 decoding the whole file and against ffmpeg.
#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/mpeg_frame.h"
#include "decoder/decoder.h"
#include "decoderlib/daz_ade2.h"
#include "gtest/gtest.h"
#include "host/machine.h"
#include "real_library.h"

namespace {

using decoder_tests::Bytes;
using decoder_tests::LibraryImage;
using decoder_tests::ReadBytes;
using Frames = std::vector<Bytes>;

std::string Fixture(const char* name) {
  return std::string(ZARYSEK_FIXTURES) + "/" + name;
}

// The real library behind the Linux loader, installed for one test.
class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest() {
    const Bytes image = LibraryImage();
    loaded_ = host::decoder_loader().Load(image.data(), static_cast<std::uint32_t>(image.size()));
  }
  void SetUp() override { ASSERT_TRUE(loaded_) << "DAZ_ADE2.BIN did not load"; }

  host::DecoderResult Call(host::DecoderCommand command, decoder::DecoderStream stream = 0) {
    return decoder::CallDecoder(input_.data(), &available_, command, stream, output_.data(),
                                &output_length_);
  }

  std::unique_ptr<host::ScopedMachine> scope_ = decoder_tests::InstallLinuxLoader();
  bool loaded_ = false;
  std::array<unsigned char, 4096> input_{};
  std::uint16_t available_ = 0;
  std::array<unsigned char, 4608> output_{};
  std::uint16_t output_length_ = 0;
};

// What one decoding run gave: the frames and the results that were neither 0 nor a
// request for input.
struct Decoded {
  Frames frames;
  std::vector<std::uint16_t> errors;
};

// The batch's loop: reset; find until 0, refilling on 3; decode until 0, refilling on 6;
// any other result is answered by calling again. A refill declares the bytes really
// read; at the end of the file one empty feed says so (unless `declare_end` is off), and
// the loop stops the next time the library asks for more.
// Repeated errors end the run too, so that a library that never answers 0 cannot hang
// the test.
class BatchDriver {
 public:
  BatchDriver(const Bytes& file, std::size_t refill, decoder::DecoderStream stream,
              bool declare_end = true)
      : file_(file), refill_(refill), stream_(stream), declare_end_(declare_end) {
    decoder::CallDecoder(nullptr, nullptr, host::DecoderCommand::kReset, stream_, nullptr, nullptr);
  }

  // One frame; false at the end.
  bool Next(Decoded& run) {
    if (!Until(host::DecoderCommand::kFindFrame, host::DecoderResult::kFindNeedsInput, run))
      return false;
    output_length_ = 4608;
    if (!Until(host::DecoderCommand::kDecodeFrame, host::DecoderResult::kDecodeNeedsInput, run))
      return false;
    run.frames.emplace_back(output_.begin(), output_.begin() + output_length_);
    return true;
  }

 private:
  bool Until(host::DecoderCommand command, host::DecoderResult needs_input, Decoded& run) {
    int errors_in_a_row = 0;
    for (;;) {
      const host::DecoderResult r = decoder::CallDecoder(input_.data(), &available_, command,
                                                         stream_, output_.data(), &output_length_);
      if (r == host::DecoderResult::kOk) return true;
      if (r == needs_input) {
        if (!Refill()) return false;
        errors_in_a_row = 0;
        continue;
      }
      run.errors.push_back(host::Code(r));
      if (++errors_in_a_row == 8) return false;
    }
  }

  bool Refill() {
    if (position_ >= file_.size() && (ended_ || !declare_end_)) return false;
    const std::size_t n = std::min(refill_, file_.size() - position_);
    ended_ = n == 0;
    std::memcpy(input_.data(), file_.data() + position_, n);
    // What the library did not copy is gone: the next refill overwrites it.
    std::memset(input_.data() + n, 0xA5, input_.size() - n);
    position_ += n;
    available_ = static_cast<std::uint16_t>(n);
    decoder::CallDecoder(input_.data(), &available_, host::DecoderCommand::kFeed, stream_, nullptr,
                         nullptr);
    EXPECT_EQ(available_, 0) << "the feed left bytes it did not take";
    return true;
  }

  const Bytes& file_;
  std::size_t refill_;
  decoder::DecoderStream stream_;
  bool declare_end_;
  bool ended_ = false;
  std::size_t position_ = 0;
  std::array<unsigned char, 4096> input_{};
  std::uint16_t available_ = 0;
  std::array<unsigned char, 4608> output_{};
  std::uint16_t output_length_ = 0;
};

Decoded DecodeAsTheBatch(const Bytes& file, std::size_t refill = 2048,
                         decoder::DecoderStream stream = 0, bool declare_end = true) {
  Decoded run;
  BatchDriver driver(file, refill, stream, declare_end);
  while (driver.Next(run)) {
  }
  return run;
}

// libmpg123 reading the whole file itself, with the library's output format.
Frames ReferenceFrames(const std::string& path) {
  Frames frames;
  mpg123_init();
  mpg123_handle* h = mpg123_new(nullptr, nullptr);
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_format_none(h);
  const long* rates = nullptr;
  std::size_t count = 0;
  mpg123_rates(&rates, &count);
  for (std::size_t i = 0; i < count; ++i)
    mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open(h, path.c_str()) == MPG123_OK) {
    for (;;) {
      off_t number = 0;
      unsigned char* audio = nullptr;
      std::size_t bytes = 0;
      const int r = mpg123_decode_frame(h, &number, &audio, &bytes);
      if (r == MPG123_NEW_FORMAT) continue;
      if (r != MPG123_OK) break;
      if (bytes > 0) frames.emplace_back(audio, audio + bytes);
    }
    mpg123_close(h);
  }
  mpg123_delete(h);
  return frames;
}

Bytes Joined(const Frames& frames) {
  Bytes bytes;
  for (const Bytes& f : frames) bytes.insert(bytes.end(), f.begin(), f.end());
  return bytes;
}

std::vector<std::int16_t> Samples(const Frames& frames) {
  std::vector<std::int16_t> samples;
  for (const Bytes& f : frames)
    for (std::size_t i = 0; i + 1 < f.size(); i += 2)
      samples.push_back(static_cast<std::int16_t>(f[i] | f[i + 1] << 8));
  return samples;
}

struct FixtureCase {
  const char* name;
  std::size_t frames;  // whole frames in the file
  std::size_t frame_bytes;
};

// frame_bytes: 1152 samples per channel (576 for MPEG-2 LSF Layer II is also 1152).
constexpr std::array<FixtureCase, 6> kFixtures{{
    {"ST48.MP2", 125, 4608},
    {"JS44.MP2", 115, 4608},
    {"MONO32.MP2", 56, 2304},
    {"CRC48.MP2", 84, 4608},
    {"LSF22.MP2", 58, 4608},
    {"CUT.MP2", 10, 4608},
}};

TEST_F(LibraryTest, EveryFixtureDecodesFrameForFrameAsLibmpg123) {
  for (const FixtureCase& row : kFixtures) {
    SCOPED_TRACE(row.name);
    const Decoded run = DecodeAsTheBatch(ReadBytes(Fixture(row.name)));
    const Frames reference = ReferenceFrames(Fixture(row.name));
    EXPECT_TRUE(run.errors.empty());
    EXPECT_EQ(run.frames.size(), row.frames);
    ASSERT_EQ(run.frames.size(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) {
      ASSERT_EQ(run.frames[i].size(), row.frame_bytes) << "frame " << i;
      ASSERT_EQ(run.frames[i], reference[i]) << "frame " << i;
    }
  }
}

// Where a frame begins in the refills must not matter, nor how much each one brings.
TEST_F(LibraryTest, RefillSizeDoesNotChangeThePcm) {
  for (const char* name : {"JS44.MP2", "FREE44.MP2", "TAGGED.MP2", "CHANGE.MP2", "ONEFRAME.MP2"}) {
    SCOPED_TRACE(name);
    const Bytes file = ReadBytes(Fixture(name));
    const Bytes expected = Joined(DecodeAsTheBatch(file).frames);
    ASSERT_FALSE(expected.empty());
    for (std::size_t refill :
         {std::size_t{1}, std::size_t{417}, std::size_t{1000}, std::size_t{4096}}) {
      SCOPED_TRACE(refill);
      EXPECT_EQ(Joined(DecodeAsTheBatch(file, refill).frames), expected);
    }
  }
}

// ffmpeg's own decoder as a second opinion: within 1 LSB, allowing for the leading
// frames its demuxer skips and the incomplete last frame it still decodes. After a skip
// its synthesis filter starts empty, so its first 512 samples per channel differ.
bool Agrees(const std::vector<std::int16_t>& ours, std::size_t from,
            const std::vector<std::int16_t>& theirs, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i)
    if (from + i >= ours.size() || i >= theirs.size() || std::abs(theirs[i] - ours[from + i]) > 1)
      return false;
  return true;
}

std::vector<std::int16_t> FfmpegSamples(const std::string& path) {
  const std::string command = "ffmpeg -v quiet -i '" + path + "' -f s16le -";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::int16_t> samples;
  std::int16_t sample = 0;
  while (pipe && std::fread(&sample, sizeof sample, 1, pipe.get()) == 1) samples.push_back(sample);
  return samples;
}

TEST_F(LibraryTest, PcmAgreesWithFfmpegWithinOneLsb) {
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  for (const FixtureCase& row : kFixtures) {
    SCOPED_TRACE(row.name);
    const std::vector<std::int16_t> ours =
        Samples(DecodeAsTheBatch(ReadBytes(Fixture(row.name))).frames);
    const std::vector<std::int16_t> theirs = FfmpegSamples(Fixture(row.name));
    const std::size_t per_frame = row.frame_bytes / 2;
    const std::size_t channels = row.frame_bytes / 2304;
    const auto warm_up = [&](std::size_t skipped) { return skipped > 0 ? 512 * channels : 0; };
    std::size_t skipped = 0;
    while (skipped < 4 && !Agrees(ours, skipped * per_frame, theirs, warm_up(skipped), per_frame))
      ++skipped;
    ASSERT_LT(skipped, 4u) << "no alignment with ffmpeg's output";
    const std::size_t common = ours.size() - skipped * per_frame;
    ASSERT_GE(theirs.size(), common);
    EXPECT_LE(theirs.size(), common + per_frame);
    EXPECT_TRUE(Agrees(ours, skipped * per_frame, theirs, warm_up(skipped), common));
  }
}

// Reproducible bytes without any structure.
Bytes Noise(std::size_t size) {
  Bytes bytes(size);
  std::uint32_t x = 1;
  for (unsigned char& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 16);
  }
  return bytes;
}

// Without a frame in it, input is skipped as junk: the library keeps asking for more
// and the end of the file ends the run.
TEST_F(LibraryTest, InputWithoutFramesGivesNoPcm) {
  const struct {
    const char* name;
    Bytes file;
  } rows[] = {
      {"garbage fixture", ReadBytes(Fixture("GARBAGE.MP2"))},
      {"noise", Noise(64 * 1024)},
      {"one byte", Bytes{0xFF}},
      {"a lone header", Bytes{0xFF, 0xFD, 0xC4, 0x04}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Decoded run = DecodeAsTheBatch(row.file);
    EXPECT_TRUE(run.frames.empty());
    EXPECT_TRUE(run.errors.empty());
  }
}

// The rate and channels the library reports for the PCM of `stream`.
std::pair<std::uint16_t, std::uint16_t> ReportedFormat(decoder::DecoderStream stream) {
  std::array<unsigned char, 4608> out{};
  std::uint16_t length = 4608;
  if (decoder::CallDecoder(nullptr, nullptr, host::DecoderCommand::kFormat, stream, out.data(),
                           &length) != host::DecoderResult::kOk ||
      length != host::kDecoderFormatBytes)
    return {0, 0};
  return {static_cast<std::uint16_t>(out[0] | out[1] << 8),
          static_cast<std::uint16_t>(out[2] | out[3] << 8)};
}

// 48 kHz stereo (42 frames), then 32 kHz mono (28 frames): the mono part is resampled
// to 48 kHz and doubled to stereo, 1728 samples a frame, longer than the output buffer,
// so it comes in two pieces.
TEST_F(LibraryTest, FormatChangeIsDecodedInTheFirstFormat) {
  const Decoded run = DecodeAsTheBatch(ReadBytes(Fixture("CHANGE.MP2")));
  const Frames reference = ReferenceFrames(Fixture("CHANGE.MP2"));
  EXPECT_TRUE(run.errors.empty());
  ASSERT_EQ(run.frames.size(), 42u + 28 * 2);
  for (std::size_t i = 0; i < 42; ++i) ASSERT_EQ(run.frames[i], reference[i]) << "frame " << i;
  for (std::size_t i = 42; i < run.frames.size(); ++i)
    ASSERT_EQ(run.frames[i].size(), i % 2 == 0 ? 4608u : 1728u * 4 - 4608) << "piece " << i;
  EXPECT_EQ(Joined(run.frames).size(), (42u * 1152 + 28 * 1728) * 4);
  EXPECT_EQ(ReportedFormat(0), std::make_pair(std::uint16_t{48000}, std::uint16_t{2}));
}

// Nothing of the stream before a reset is left: not its input, not its format.
TEST_F(LibraryTest, ResetStartsAfresh) {
  const Bytes change = ReadBytes(Fixture("CHANGE.MP2"));
  const Bytes expected = Joined(DecodeAsTheBatch(change).frames);
  for (const char* before : {"ST48.MP2", "MONO32.MP2", "CHANGE.MP2"}) {
    SCOPED_TRACE(before);
    Bytes first = ReadBytes(Fixture(before));
    first.resize(3000);
    Decoded part;
    BatchDriver driver(first, 2048, 0, false);
    ASSERT_TRUE(driver.Next(part));
    EXPECT_NE(ReportedFormat(0).first, 0);
    EXPECT_EQ(Joined(DecodeAsTheBatch(change).frames), expected);
    EXPECT_EQ(ReportedFormat(0), std::make_pair(std::uint16_t{48000}, std::uint16_t{2}));
  }
  ASSERT_EQ(Call(host::DecoderCommand::kReset), host::DecoderResult::kOk);
  EXPECT_EQ(ReportedFormat(0).first, 0) << "no frame decoded since the reset";
}

// The library holds a whole frame until it knows what follows: the end of the input
// gives it out. A frame cut by the end is still dropped.
TEST_F(LibraryTest, LastWholeFrameIsDecodedAtTheEnd) {
  const Bytes one = ReadBytes(Fixture("ONEFRAME.MP2"));
  const Frames st48 = ReferenceFrames(Fixture("ST48.MP2"));
  const Decoded run = DecodeAsTheBatch(one);
  ASSERT_EQ(run.frames.size(), 1u);
  EXPECT_EQ(run.frames[0], st48[0]);
  EXPECT_TRUE(DecodeAsTheBatch(one, 2048, 0, false).frames.empty()) << "the end not declared";
  const Bytes cut(one.begin(), one.end() - 1);
  EXPECT_TRUE(DecodeAsTheBatch(cut).frames.empty());
  Bytes two = ReadBytes(Fixture("ST48.MP2"));
  two.resize(2 * 768 + 700);
  EXPECT_EQ(DecodeAsTheBatch(two).frames, Frames(st48.begin(), st48.begin() + 2));
  // Whatever tag follows the frame, and at whatever refill size.
  for (const char* tagged : {"ONEV1.MP2", "ONEAPE.MP2", "ONEV2V1.MP2"}) {
    for (const std::size_t refill : {std::size_t{2048}, std::size_t{7}, std::size_t{770}}) {
      SCOPED_TRACE(std::string(tagged) + " in refills of " + std::to_string(refill));
      const Decoded tagged_run = DecodeAsTheBatch(ReadBytes(Fixture(tagged)), refill);
      EXPECT_TRUE(tagged_run.errors.empty());
      ASSERT_EQ(tagged_run.frames.size(), 1u);
      EXPECT_EQ(tagged_run.frames[0], st48[0]);
    }
  }
}

// A VBRI frame in front of a Layer III stream is a table of contents, not audio: the
// PCM is that of the same stream without it.
TEST_F(LibraryTest, VbriFrameIsNotDecodedAsAudio) {
  const Decoded run = DecodeAsTheBatch(ReadBytes(Fixture("L3VBRI.MP2")));
  const Frames plain = ReferenceFrames(Fixture("L3PLAIN.MP2"));
  EXPECT_TRUE(run.errors.empty());
  ASSERT_EQ(plain.size(), 40u);
  EXPECT_EQ(run.frames, plain);
  EXPECT_EQ(ReportedFormat(0), std::make_pair(std::uint16_t{44100}, std::uint16_t{2}));
}

// A stream with the bit-rate index of every frame set to 0 (free format), of the frame
// lengths the standard one has.
Bytes FreeFormatOf(const Bytes& standard) {
  Bytes bytes = standard;
  for (std::size_t at = 0; at + 4 <= bytes.size();) {
    const base::MpegHeader h = base::ParseMpegHeader(&bytes[at]);
    if (!h.valid || h.free_format()) break;
    bytes[at + 2] &= 0x0F;
    at += h.length();
  }
  return bytes;
}

// libmpg123 alone reads free-format Layer II at 32 and 44.1 kHz with the wrong
// bit-allocation table; through the library every such stream decodes as its twin.
TEST_F(LibraryTest, FreeFormatDecodesAsItsStandardTwin) {
  const struct {
    const char* name;
    Bytes free_format;
    const char* twin;
  } rows[] = {
      {"FREE44 (44.1 kHz, padded)", ReadBytes(Fixture("FREE44.MP2")), "TWIN44.MP2"},
      {"FREE32", ReadBytes(Fixture("FREE32.MP2")), "TWIN32.MP2"},
      {"48 kHz stereo", FreeFormatOf(ReadBytes(Fixture("ST48.MP2"))), "ST48.MP2"},
      {"44.1 kHz joint stereo, padded", FreeFormatOf(ReadBytes(Fixture("JS44.MP2"))), "JS44.MP2"},
      {"32 kHz mono", FreeFormatOf(ReadBytes(Fixture("MONO32.MP2"))), "MONO32.MP2"},
      {"CRC-protected", FreeFormatOf(ReadBytes(Fixture("CRC48.MP2"))), "CRC48.MP2"},
      {"22.05 kHz", FreeFormatOf(ReadBytes(Fixture("LSF22.MP2"))), "LSF22.MP2"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(base::ParseMpegHeader(row.free_format.data()).bit_rate_index, 0);
    const Decoded run = DecodeAsTheBatch(row.free_format);
    const Frames twin = ReferenceFrames(Fixture(row.twin));
    EXPECT_TRUE(run.errors.empty());
    ASSERT_EQ(run.frames.size(), twin.size());
    for (std::size_t i = 0; i < twin.size(); ++i)
      ASSERT_EQ(run.frames[i], twin[i]) << "frame " << i;
  }
}

// Signal to noise of `decoded` against `reference`, in dB.
double SignalToNoise(const std::vector<std::int16_t>& decoded,
                     const std::vector<std::int16_t>& reference) {
  double signal = 0;
  double noise = 0;
  for (std::size_t i = 0; i < std::min(decoded.size(), reference.size()); ++i) {
    const double wanted = reference[i];
    const double error = decoded[i] - wanted;
    signal += wanted * wanted;
    noise += error * error;
  }
  return 10 * std::log10(signal / std::max(noise, 1.0));
}

// A free-format rate that no header can name (176 kbit/s, 88 per channel) has no twin:
// its decode must be the signal its twin at 192 kbit/s holds, within the coding noise.
// libmpg123 alone gives noise louder than the signal.
TEST_F(LibraryTest, FreeFormatBetweenTheStandardRatesDecodesToItsSignal) {
  const std::vector<std::int16_t> ours =
      Samples(DecodeAsTheBatch(ReadBytes(Fixture("FREE176.MP2"))).frames);
  const std::vector<std::int16_t> twin = Samples(ReferenceFrames(Fixture("TWIN44.MP2")));
  ASSERT_EQ(ours.size(), twin.size());
  EXPECT_GT(SignalToNoise(ours, twin), 40.0);
  EXPECT_LT(SignalToNoise(Samples(ReferenceFrames(Fixture("FREE176.MP2"))), twin), 10.0);
}

// Whatever comes before the first real frame is passed over: the PCM is libmpg123's
// decode of the whole file.
TEST_F(LibraryTest, StreamIsFoundPastTagsWrappersJunkAndCutFrames) {
  for (const char* name : {"TAGGED.MP2", "WRAPPED.MP2", "JUNK.MP2", "CUTHEAD.MP2"}) {
    SCOPED_TRACE(name);
    const Decoded run = DecodeAsTheBatch(ReadBytes(Fixture(name)));
    const Frames reference = ReferenceFrames(Fixture(name));
    EXPECT_TRUE(run.errors.empty());
    ASSERT_GT(reference.size(), 25u);
    EXPECT_EQ(run.frames, reference);
  }
}

TEST_F(LibraryTest, StreamsKeepSeparateStates) {
  const Bytes stereo = ReadBytes(Fixture("ST48.MP2"));
  const Bytes mono = ReadBytes(Fixture("MONO32.MP2"));
  Decoded first;
  Decoded second;
  BatchDriver on_0(stereo, 2048, 0);
  BatchDriver on_1(mono, 1000, 1);
  bool more_0 = true;
  bool more_1 = true;
  while (more_0 || more_1) {
    if (more_0) more_0 = on_0.Next(first);
    if (more_1) more_1 = on_1.Next(second);
  }
  EXPECT_EQ(first.frames, ReferenceFrames(Fixture("ST48.MP2")));
  EXPECT_EQ(second.frames, ReferenceFrames(Fixture("MONO32.MP2")));
}

TEST_F(LibraryTest, FrameThatDoesNotFitIsAnErrorNotAnOverrun) {
  const Bytes file = ReadBytes(Fixture("ST48.MP2"));
  const Frames reference = ReferenceFrames(Fixture("ST48.MP2"));
  ASSERT_EQ(Call(host::DecoderCommand::kReset), host::DecoderResult::kOk);
  std::memcpy(input_.data(), file.data(), 4096);
  available_ = 4096;
  ASSERT_EQ(Call(host::DecoderCommand::kFeed), host::DecoderResult::kOk);
  ASSERT_EQ(Call(host::DecoderCommand::kFindFrame), host::DecoderResult::kOk);
  output_.fill(0x5A);
  output_length_ = 1000;
  EXPECT_EQ(Call(host::DecoderCommand::kDecodeFrame), host::DecoderResult::kFrameTooLarge);
  EXPECT_EQ(output_length_, 0);
  EXPECT_TRUE(
      std::all_of(output_.begin(), output_.end(), [](unsigned char b) { return b == 0x5A; }));
  // The frame is dropped; the next one comes whole.
  output_length_ = 4608;
  ASSERT_EQ(Call(host::DecoderCommand::kDecodeFrame), host::DecoderResult::kOk);
  EXPECT_EQ(Bytes(output_.begin(), output_.begin() + output_length_), reference[1]);
}

TEST_F(LibraryTest, CallsOutsideTheProtocolAreRefused) {
  ASSERT_EQ(Call(host::DecoderCommand::kReset, 0), host::DecoderResult::kOk);
  const struct {
    const char* name;
    host::DecoderCommand command;
    decoder::DecoderStream stream;
    bool null_buffers;
    std::uint16_t available;
    host::DecoderResult expected;
  } rows[] = {
      {"unknown command", static_cast<host::DecoderCommand>(7), 0, false, 0,
       host::DecoderResult::kUnknownCommand},
      {"stream out of range", host::DecoderCommand::kFindFrame, host::kDecoderStreams, false, 0,
       host::DecoderResult::kBadStream},
      {"stream never reset", host::DecoderCommand::kFindFrame, 3, false, 0,
       host::DecoderResult::kNotReset},
      {"feed without buffer", host::DecoderCommand::kFeed, 0, true, 10,
       host::DecoderResult::kMissingArgument},
      {"decode without buffer", host::DecoderCommand::kDecodeFrame, 0, true, 0,
       host::DecoderResult::kMissingArgument},
      {"feed beyond the buffer", host::DecoderCommand::kFeed, 0, false, 4097,
       host::DecoderResult::kFeedTooLarge},
      {"format before any frame", host::DecoderCommand::kFormat, 0, false, 0,
       host::DecoderResult::kNoFormatYet},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    available_ = row.available;
    const host::DecoderResult r =
        row.null_buffers
            ? decoder::CallDecoder(nullptr, nullptr, row.command, row.stream, nullptr, nullptr)
            : Call(row.command, row.stream);
    EXPECT_EQ(r, row.expected);
    if (!row.null_buffers) {
      EXPECT_EQ(available_, row.available) << "input taken";
    }
  }
}

}  // namespace
