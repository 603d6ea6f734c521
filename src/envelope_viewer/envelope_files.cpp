/*
 * Loads the two peak series the viewer compares, giving a reason in words whenever a file is
 * refused. The envelope reader checks the fixed-size header against the file's length before it
 * sizes and fills the peak vector. The WAV reader walks the RIFF chunks through a small adapter
 * over the open file, then leaves the adapter and reads the samples straight from the file by
 * position. The block size found in the envelope goes into the WAV reader, so the envelope has to
 * be read first. Outputs are filled along the way and count only when the result is true.
 */
#include "envelope_viewer/envelope_files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>

#include "base/little_endian.h"
#include "base/riff_chunk.h"
#include "driver/envelope.h"
#include "host/emulation/regular_file.h"

namespace viewer {

namespace {

std::uint32_t Le32(const char* at) {
  return base::GetLe32(reinterpret_cast<const std::uint8_t*>(at));
}

std::uint16_t Le16(const char* at) {
  return base::GetLe16(reinterpret_cast<const std::uint8_t*>(at));
}

// Four bytes as a reader sees them: printable characters as they are, others in hex.
std::string Code(const char* at, std::size_t size) {
  // Quotes and backslashes go to hex too, so the quoted result stays unambiguous: the bytes R, I,
  // 0x00, 0x1F come out as "RI\x00\x1f".
  std::string text = "\"";
  for (std::size_t i = 0; i < size; ++i) {
    const auto c = static_cast<unsigned char>(at[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      text += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      text += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    }
  }
  return text + "\"";
}

std::string Number(std::uint64_t n) {
  return std::to_string(n);
}

// Gives an empty string for a header that can be used, otherwise the first reason against it. The
// order matters: the later size arithmetic relies on the earlier checks having passed.
std::string ObwHeaderProblem(const driver::ObwHeader& header, std::uint64_t file_size) {
  // A freshly initialised header supplies the expected values of the fixed fields, so they are not
  // repeated here.
  driver::ObwHeader form;
  driver::InitObwHeader(form);
  if (header.chunk_id != form.chunk_id)
    return "not a levl chunk: it begins with " + Code(header.chunk_id.data(), 4);
  if (header.point_format != form.point_format ||
      header.points_per_value != form.points_per_value ||
      header.peak_channels != form.peak_channels ||
      header.peak_data_offset != form.peak_data_offset)
    return "not an envelope of one peak byte per block (point format " +
           Number(header.point_format) + ", points per value " + Number(header.points_per_value) +
           ", channels " + Number(header.peak_channels) + ", peaks at byte " +
           Number(header.peak_data_offset) + ")";
  // Tested before the size comparisons, so that an envelope left unfinished gets its own reason
  // and not the one for a damaged size.
  if (header.chunk_size == 0)
    return "unfinished: its size field is 0, so its computation did not end";
  if (header.block_size == 0) return "damaged: a block size of 0 frames";
  // The size field leaves out the chunk's first 8 bytes, hence the + 8. It is widened first
  // because a 32-bit sum could wrap: 0xFFFFFFFF + 8 would become 7. Passing this check also keeps
  // the subtraction for the peak count from going below zero.
  if (std::uint64_t{header.chunk_size} + 8 < driver::kObwHeaderSize)
    return "damaged: its size field gives " + Number(std::uint64_t{header.chunk_size} + 8) +
           " bytes, fewer than its header's " + Number(driver::kObwHeaderSize);
  if (std::uint64_t{header.chunk_size} + 8 > file_size)
    return "cut short: its header gives " + Number(std::uint64_t{header.chunk_size} + 8) +
           " bytes, the file holds " + Number(file_size);
  const std::uint64_t peaks = std::uint64_t{header.chunk_size} + 8 - driver::kObwHeaderSize;
  // With 500 peaks in the chunk the header must count 501. A count of 600 is reported as cut
  // short, 400 or 0 as damaged; zero is caught before one is subtracted from it.
  if (header.peak_frames == 0 || header.peak_frames - 1 != peaks)
    return (header.peak_frames > peaks + 1 ? "cut short: " : "damaged: ") +
           std::string("its header counts ") + Number(header.peak_frames) +
           " peak frames (one more than its peaks), the chunk holds " + Number(peaks) + " peaks";
  return {};
}

// The WAV as the chunk reader's source. A RIFF file's positions are 32-bit: past 4 GB
// there is nothing for the walk. A read that fails leaves its bytes unwritten and its
// reason kept, and the walk ends there.
class WavSource final : public base::ByteSource {
 public:
  explicit WavSource(const host::RegularFile& file)
      : file_(file),
        size_(static_cast<std::uint32_t>(
            std::min<std::uint64_t>(file.size(), std::numeric_limits<std::uint32_t>::max()))) {}
  std::uint32_t Size() override { return size_; }
  std::uint32_t Position() override { return position_; }
  void Seek(std::uint32_t position) override { position_ = position; }
  void Read(std::uint8_t* out, std::uint16_t count) override {
    // Stops at the end of the file: with size 100 and position 96, a request for 8 bytes takes 4
    // and leaves the rest of the buffer as it was. A position past the end takes none.
    const std::uint32_t taken =
        std::min<std::uint32_t>(count, size_ > position_ ? size_ - position_ : 0);
    // The first failure keeps the position where it was; after it the file is not read again, and
    // later calls only advance the position.
    if (problem_.empty() && !file_.ReadAt(position_, reinterpret_cast<char*>(out), taken, problem_))
      return;
    position_ += taken;
  }
  // True, with the reason, once a read has failed.
  bool Failed(std::string& problem) const {
    if (problem_.empty()) return false;
    problem = problem_;
    return true;
  }

 private:
  // Borrowed, not owned: the open file must outlive this source.
  const host::RegularFile& file_;
  std::uint32_t size_;
  std::uint32_t position_ = 0;
  std::string problem_;
};

}  // namespace

bool ReadObwFile(const std::string& path, Envelope& envelope, std::string& problem) {
  host::RegularFile in;
  if (!in.Open(path, problem)) return false;
  // The header alone first: what it says is checked against the file's length before
  // the peaks are read.
  std::array<char, driver::kObwHeaderSize> header_text{};
  const auto header_length =
      static_cast<std::size_t>(std::min<std::uint64_t>(in.size(), header_text.size()));
  if (!in.ReadAt(0, header_text.data(), header_length, problem)) return false;
  if (header_length < header_text.size()) {
    // A file shorter than the header is still told apart by kind: 10 bytes beginning with "RIFF"
    // are not a levl chunk, while 3 bytes can only be called cut short.
    problem = header_length >= 4 && std::string_view(header_text.data(), 4) != "levl"
                  ? "not a levl chunk: it begins with " + Code(header_text.data(), 4)
                  : "cut short: " + Number(header_length) + " bytes, its header alone takes " +
                        Number(driver::kObwHeaderSize);
    return false;
  }
  driver::ObwHeaderBytes header_bytes;
  std::copy_n(reinterpret_cast<const std::uint8_t*>(header_text.data()), header_bytes.size(),
              header_bytes.begin());
  const driver::ObwHeader header = driver::HeaderFromBytes(header_bytes);
  // An empty answer means the header was accepted, and it also clears the caller's text.
  problem = ObwHeaderProblem(header, in.size());
  if (!problem.empty()) return false;
  envelope.block_size = header.block_size;
  envelope.peaks.resize(header.chunk_size + 8 - driver::kObwHeaderSize);
  if (!in.ReadAt(driver::kObwHeaderSize, reinterpret_cast<char*>(envelope.peaks.data()),
                 envelope.peaks.size(), problem))
    return false;
  const auto high = std::find_if(envelope.peaks.begin(), envelope.peaks.end(),
                                 [](std::uint8_t peak) { return peak > 127; });
  if (high != envelope.peaks.end()) {
    problem = "damaged: peak " + Number(static_cast<std::uint64_t>(high - envelope.peaks.begin())) +
              " is " + Number(*high) + ", above the 127 of full scale";
    return false;
  }
  return true;
}

bool ReadWavPeaks(const std::string& path, std::uint32_t block_size, WavPeaks& wav,
                  std::string& problem) {
  host::RegularFile in;
  if (!in.Open(path, problem)) return false;
  char riff[12];
  // The four bytes between the two tags, the RIFF size, are not checked; the walk goes by the
  // file's own length.
  if (in.size() < sizeof riff || !in.ReadAt(0, riff, sizeof riff, problem) ||
      std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
    problem = "not a RIFF WAVE file";
    return false;
  }
  // The chunks up to "data"; "fmt " must come before it.
  WavSource source(in);
  source.Seek(sizeof riff);
  bool have_format = false;
  std::uint32_t data_length = 0;
  for (;;) {
    base::ChunkHeader chunk;
    const base::HeaderRead read = base::ReadChunkHeader(source, chunk);
    // Asked before the result is looked at, because a failed read leaves header bytes unwritten,
    // and its reason should win over "no data chunk".
    if (source.Failed(problem)) return false;
    if (read != base::HeaderRead::kWhole) {
      problem = have_format ? "no data chunk" : "no fmt chunk";
      return false;
    }
    if (chunk.code == base::MakeFourCC("data")) {
      data_length = chunk.size;
      break;
    }
    if (chunk.code == base::MakeFourCC("fmt ")) {
      // The format is read directly from the file, so the source still stands at the chunk's first
      // data byte when the skip below passes over the whole chunk.
      const std::uint64_t at = source.Position();
      char format[16];
      if (chunk.size < sizeof format || at + sizeof format > in.size() ||
          !in.ReadAt(at, format, sizeof format, problem)) {
        problem = "cut short in its fmt chunk";
        return false;
      }
      const std::uint16_t tag = Le16(format);
      const std::uint16_t bits = Le16(format + 14);
      wav.channels = Le16(format + 2);
      wav.sample_rate = Le32(format + 4);
      if (tag != 1 || bits != 16 || wav.channels < 1 || wav.channels > 2) {
        problem = "not 16-bit PCM in one or two channels (format " + Number(tag) + ", " +
                  Number(bits) + " bits, " + Number(wav.channels) + " channels)";
        return false;
      }
      have_format = true;
    }
    if (!base::SkipChunkData(source, chunk.size)) {
      problem = have_format ? "no data chunk" : "no fmt chunk";
      return false;
    }
  }
  std::uint64_t at = source.Position();
  if (!have_format) {
    problem = "no fmt chunk before its data";
    return false;
  }
  // Integer division: 44100 Hz gives 441 frames, 22050 gives 220 and 11025 gives 110.
  if (wav.sample_rate / 100 != block_size) {
    problem = "recorded at " + Number(wav.sample_rate) + " Hz, which gives blocks of " +
              Number(wav.sample_rate / 100) + " frames; the envelope's blocks are " +
              Number(block_size) + " frames";
    return false;
  }
  if (at + data_length > in.size()) {
    problem = "cut short: its data chunk gives " + Number(data_length) + " bytes, the file holds " +
              Number(in.size() - at) + " after its header";
    return false;
  }

  // The whole blocks of the data, read a piece at a time: a block may be longer than
  // anything worth holding at once (its size comes from the header's rate).
  const std::uint64_t block_samples = std::uint64_t{block_size} * wav.channels;
  // Needs a block size other than 0, which ReadObwFile guarantees for an envelope it accepts. For
  // stereo at 441 frames a block is 882 samples or 1764 bytes, so 4000 bytes of data give 2 blocks
  // and the last 472 bytes are left out.
  const std::uint64_t blocks = data_length / (block_samples * 2);
  wav.peaks.clear();
  wav.peaks.reserve(blocks);
  std::array<char, 1 << 16> piece{};
  std::uint64_t left = blocks * block_samples * 2;
  // The sample count and the running maximum live outside the loop because a block may straddle
  // two pieces. Both the piece size and the bytes left are even, so no sample is split.
  std::uint64_t in_block = 0;
  std::int16_t highest = 0;
  while (left > 0) {
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
    if (!in.ReadAt(at, piece.data(), length, problem)) return false;
    at += length;
    left -= length;
    for (std::size_t i = 0; i < length; i += 2) {
      // The cast restores the sign, 0xFFFF becoming -1; as the maximum starts from 0, negative
      // samples never raise it.
      highest = std::max(highest, static_cast<std::int16_t>(Le16(&piece[i])));
      if (++in_block == block_samples) {
        // A sample of 32767 gives 127, 12800 gives 50, and anything under 256 gives 0, so the
        // result stays within the envelope's range.
        wav.peaks.push_back(static_cast<std::uint8_t>(highest / 256));
        in_block = 0;
        highest = 0;
      }
    }
  }
  return true;
}

}  // namespace viewer
