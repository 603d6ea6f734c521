#include "soundfile/mpeg.h"

#include "riff/chunks.h"
#include "riff/description.h"
#include "riff/info_list.h"
#include "soundfile/dat.h"
#include "soundfile/mps.h"
#include "soundfile/wav.h"

namespace soundfile {

using runtime::DataFile;

std::uint16_t HeaderBits(std::uint16_t half, std::uint8_t first, std::uint8_t last) {
  if (first > 16) {
    first = static_cast<std::uint8_t>(first - 16);
    last = static_cast<std::uint8_t>(last - 16);
  }
  const unsigned mask = (1u << (last - first + 1)) - 1;
  return static_cast<std::uint16_t>((half >> (16 - last)) & mask);
}

namespace {

struct FrameFormat {
  std::uint16_t base_rate;
  std::uint8_t divisor;
  std::uint16_t bit_rate;
  std::uint16_t channels;
};

FrameFormat DecodeFrameHeader(const std::array<std::uint8_t, 4>& bytes) {
  static constexpr std::array<std::uint16_t, 4> kBaseRates{44100, 48000, 32000, 44100};
  const auto high = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
  const auto low = static_cast<std::uint16_t>(bytes[2] << 8 | bytes[3]);
  const std::uint16_t layer = HeaderBits(high, 14, 15);
  const std::uint16_t bit_rate_index = HeaderBits(low, 17, 20);
  const std::uint16_t frequency_index = HeaderBits(low, 21, 22);
  const std::uint16_t mode = HeaderBits(low, 25, 26);
  // Version bit clear: MPEG-2 at half the MPEG-1 rate, or MPEG 2.5 at a quarter when
  // the last sync bit is clear too. Both take the lower-frequency bit-rate rows.
  const bool mpeg1 = HeaderBits(high, 13, 13) == 1;
  const bool mpeg25 = !mpeg1 && HeaderBits(high, 12, 12) == 0;
  const std::size_t row = (3 - layer) + (mpeg1 ? 0 : 3);
  // Index 15 reads the next row's free-format 0; past the last row counts as 0 too.
  const std::size_t entry = row * 15 + bit_rate_index;
  const std::uint16_t bit_rate = entry < BitRateTable.size() ? BitRateTable[entry] : 0;
  return {kBaseRates[frequency_index], static_cast<std::uint8_t>(mpeg1 ? 1 : (mpeg25 ? 4 : 2)),
          static_cast<std::uint16_t>(bit_rate == 0 ? 256 : bit_rate), ModeChannels[mode]};
}

// Moves the open file to the first frame header of the kind.
void SeekFirstFrame(FileKind kind, const base::String255& path, runtime::DataFile& file) {
  if (kind == FileKind::kMpg || kind == FileKind::kMps) {
    runtime::GuardedSeek(file, kWavHeaderSize);
  } else if (kind == FileKind::kNumbered) {
    // Without a "data" chunk the stream is taken from offset 0. The search needs only
    // read access; with the usual mode 2 a read-only file would be read from its
    // "RIFF" bytes and reported as fine.
    std::int32_t size = 0;
    std::int32_t position = 0;
    const std::uint8_t mode = runtime::OpenMode;
    OpenMode = 0;
    riff::FindChunk(path, "data", size, position);
    runtime::OpenMode = mode;
    runtime::GuardedSeek(file, position);
  }
}

std::array<std::uint8_t, 4> ReadFrameHeader(FileKind kind, std::uint8_t key,
                                            runtime::DataFile& file) {
  std::array<std::uint8_t, 4> bytes{};  // bytes that cannot be read stay 0
  for (std::uint8_t& byte : bytes) {
    runtime::IdleHook();
    runtime::GuardedBlockRead(file, &byte, 1);
  }
  if (kind == FileKind::kMps)
    for (std::uint8_t& byte : bytes) MpsTransformByte(key, byte);
  return bytes;
}

void ReadMpegDescription(FileKind kind, SoundFileRecord& record, const base::String255& path) {
  riff::ClearDescription(riff::CurrentDescription);
  if (kind == FileKind::kMps)
    riff::ReadInfoList(path, riff::CurrentDescription);
  else
    ReadDatDescription(record, riff::CurrentDescription);
  record.Title = riff::CurrentDescription.icmt;
}

}  // namespace

void ReadMpeg(FileKind kind, SoundFileRecord& record, std::uint8_t with_description) {
  const base::String255 path(record.Path);
  const bool has_wav_header = kind == FileKind::kMpg || kind == FileKind::kMps;
  WavHeader header;
  if (has_wav_header) {
    ReadHeaderRecord(path, header);
    OpenMode = 2;
    if (kind == FileKind::kMps)
      SplitMpsField(static_cast<std::int32_t>(header.Get32(kWavByteRateAt)), record);
  }
  runtime::DataFile file;
  runtime::GuardedAssign(file, path);
  OpenMode = 0;
  runtime::GuardedReset(file, 1);
  OpenMode = 2;
  SeekFirstFrame(kind, path, file);
  const FrameFormat format = DecodeFrameHeader(ReadFrameHeader(kind, record.MpsKey, file));

  record.Kind = kind;
  record.Title = "Bez opisu";
  record.BaseRate = format.base_rate;
  record.BitRate = format.bit_rate;
  record.RateDivisor = format.divisor;
  record.SampleRate = static_cast<std::uint16_t>(format.base_rate / format.divisor);
  record.Channels = format.channels;
  record.HeaderWords = has_wav_header ? kWavHeaderSize / 2 : 0;
  record.StartWords = record.HeaderWords;
  // A headed file is measured by its header, the others by their whole size; the word
  // count passes through single precision.
  const std::int32_t bytes = has_wav_header
                                 ? static_cast<std::int32_t>(header.Get32(kWavDataLengthAt))
                                 : runtime::GuardedFileSize(file);
  record.DataWords = runtime::GuardedTrunc(static_cast<float>(bytes / 2.0));
  record.TotalWords = record.HeaderWords + record.DataWords;
  runtime::GuardedClose(file);
  runtime::LastFileError = runtime::GuardedIoResult();

  if (with_description == 1) ReadMpegDescription(kind, record, path);
}

void CreateMp2(const SoundFileRecord& record) {
  CreateZeroFile(record.Path, 1, 4);
}

void CreateMpg(const SoundFileRecord& record) {
  CreateZeroFile(record.Path, 2, kWavHeaderSize / 2);
}

}  // namespace soundfile
