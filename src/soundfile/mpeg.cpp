#include "soundfile/mpeg.h"

#include <algorithm>
#include <cstring>

#include "base/little_endian.h"
#include "base/riff_chunk.h"
#include "riff/broadcast_extension.h"
#include "riff/chunks.h"
#include "riff/description.h"
#include "riff/file_names.h"
#include "riff/info_list.h"
#include "soundfile/dat.h"
#include "soundfile/mps.h"
#include "soundfile/wav.h"

namespace soundfile {

using runtime::DataFile;

namespace {

constexpr riff::FourCC kFormatCode = riff::MakeFourCC("fmt ");
constexpr riff::FourCC kDataCode = riff::MakeFourCC("data");

struct FrameFormat {
  std::uint16_t base_rate;
  std::uint8_t divisor;
  std::uint16_t bit_rate;
  std::uint16_t channels;
};

// Any four bytes give a format: the record's reading of a header is lenient where the
// decoder's is strict. The reserved version reads as MPEG-1, the reserved layer as the
// row after Layer III's, a frequency index of 3 as 44.1 kHz; a bit-rate index of 15
// reads the next row's free-format 0 (past the last row 0 too), which becomes 256.
FrameFormat DecodeFrameHeader(const std::array<std::uint8_t, 4>& bytes) {
  static constexpr std::array<std::uint16_t, 4> kBaseRates{44100, 48000, 32000, 44100};
  const base::MpegHeader fields = base::MpegHeaderFields(bytes.data());
  // Version bit clear: MPEG-2 at half the MPEG-1 rate, or MPEG 2.5 at a quarter when
  // the last sync bit is clear too. Both take the lower-frequency bit-rate rows.
  const bool mpeg1 = (fields.version & 1) != 0;
  const bool mpeg25 = fields.version == 0;
  const std::size_t row = (fields.layer - 1u) + (mpeg1 ? 0u : 3u);
  const std::size_t entry = row * 15 + fields.bit_rate_index;
  const std::uint16_t bit_rate = entry < BitRateTable.size() ? BitRateTable[entry] : 0;
  return {kBaseRates[fields.frequency_index],
          static_cast<std::uint8_t>(mpeg1 ? 1 : (mpeg25 ? 4 : 2)),
          static_cast<std::uint16_t>(bit_rate == 0 ? 256 : bit_rate), ModeChannels[fields.mode]};
}

// Where the kind's stream starts.
std::int32_t StreamStart(FileKind kind, const base::String255& path) {
  if (kind == FileKind::kMpg || kind == FileKind::kMps) return kWavHeaderSize;
  if (kind != FileKind::kNumbered) return 0;
  // Without a "data" chunk the stream is taken from offset 0. The search needs only
  // read access; with the usual mode 2 a read-only file would be read from its "RIFF"
  // bytes and reported as fine.
  std::uint32_t size = 0;
  std::uint32_t position = 0;
  const std::uint8_t mode = runtime::OpenMode;
  runtime::OpenMode = 0;
  riff::FindChunk(path, "data", size, position);
  runtime::OpenMode = mode;
  return static_cast<std::int32_t>(position);
}

// Bytes looked through at once for the first real frame: room for junk, a cut frame and
// the two free-format frames that measure a frame's length.
constexpr std::size_t kSearchBytes = 32768;

struct SearchWindow {
  std::array<std::uint8_t, kSearchBytes> bytes;
  std::size_t size;
  bool at_end;  // the file ends with the window
};
SearchWindow Window;

// Reads the window from `position` on. At least the four header bytes are read, as a
// short file always was: bytes that cannot be read stay 0, the failure pending.
void ReadWindow(runtime::DataFile& file, std::int32_t position, std::int32_t file_size,
                FileKind kind, std::uint8_t key) {
  const std::int32_t left = file_size - position;
  Window.size = left < 4 ? 4 : std::min<std::size_t>(static_cast<std::size_t>(left), kSearchBytes);
  Window.at_end = position + static_cast<std::int32_t>(Window.size) >= file_size;
  Window.bytes.fill(0);
  runtime::GuardedSeek(file, position);
  runtime::IdleHook();
  runtime::GuardedBlockRead(file, Window.bytes.data(), static_cast<std::uint16_t>(Window.size));
  if (kind == FileKind::kMps)
    for (std::size_t i = 0; i < Window.size; ++i) MpsTransformByte(key, Window.bytes[i]);
}

// The start of the "data" chunk's bytes when the window holds a RIFF WAVE file of MPEG
// audio (format tag 0x0050 Layers I and II, 0x0055 Layer III), else -1.
std::int32_t WaveDataStart() {
  const std::uint8_t* b = Window.bytes.data();
  if (Window.size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
    return -1;
  base::SpanSource source({b, Window.size});
  source.Seek(riff::kRiffHeaderSize);
  bool mpeg = false;
  riff::ChunkHeader header;
  while (base::ReadChunkHeader(source, header) == riff::HeaderRead::kWhole) {
    const std::uint32_t data_at = source.Position();
    if (header.code == kFormatCode && data_at + 2 <= Window.size) {
      const std::uint16_t tag = base::GetLe16(b + data_at);
      mpeg = tag == 0x0050 || tag == 0x0055;
    }
    if (header.code == kDataCode) return mpeg ? static_cast<std::int32_t>(data_at) : -1;
    if (!base::SkipChunkData(source, header.size)) break;
  }
  return -1;
}

// The four bytes of the stream's first real frame header: past an ID3v2 tag (and, in a
// bare stream, a RIFF WAVE wrapper, which sets `wrapped`), past junk and cut frames.
// Where no header is confirmed by the next one, the stream's first four bytes.
std::array<std::uint8_t, 4> FirstFrameHeader(FileKind kind, std::uint8_t key,
                                             const base::String255& path, runtime::DataFile& file,
                                             bool& wrapped) {
  std::int32_t start = StreamStart(kind, path);
  const std::int32_t file_size = runtime::GuardedFileSize(file);
  ReadWindow(file, start, file_size, kind, key);
  const auto move_to = [&](std::int32_t offset) {
    if (offset <= 0 || start + offset > file_size - 4) return;
    start += offset;
    ReadWindow(file, start, file_size, kind, key);
  };
  wrapped = false;
  if (kind == FileKind::kMp2 || kind == FileKind::kMp3) {
    const std::int32_t data_start = WaveDataStart();
    wrapped = data_start > 0;
    move_to(data_start);
  }
  move_to(static_cast<std::int32_t>(base::Id3v2TagSize(Window.bytes.data(), Window.size)));
  const base::MpegFrameSearch found =
      base::FindMpegFrame(Window.bytes.data(), Window.size, Window.at_end);
  const std::size_t at = found.outcome == base::MpegFrameSearch::kFound ? found.at : 0;
  return {Window.bytes[at], Window.bytes[at + 1], Window.bytes[at + 2], Window.bytes[at + 3]};
}

// A stream in a RIFF WAVE wrapper may carry a description of its own: a LIST INFO and a
// broadcast-wave "bext" chunk, the LIST INFO winning over the bext. The .DAT beside the
// file wins over both, field by field; without a .DAT the wrapper's title stands
// instead of "Nie ma opisu". Only read: a read-only source keeps its description too,
// and the outcome in LastFileError stays that of the .DAT.
void AddWrapperDescription(const base::String255& path) {
  const std::uint16_t dat_result = runtime::LastFileError;
  const std::uint8_t mode = runtime::OpenMode;
  runtime::OpenMode = 0;
  runtime::EnterFileGuard();
  const bool dat_found = riff::FileReadable(DatName(path));
  runtime::LeaveFileGuard();
  riff::DescriptionRecord own;
  riff::ReadBextDescription(path, own);
  riff::ReadInfoList(path, own);
  runtime::OpenMode = mode;
  runtime::LastFileError = dat_result;
  if (!dat_found && !own.icmt.empty()) riff::CurrentDescription.icmt = own.icmt;
  riff::FillEmptyFields(riff::CurrentDescription, own);
}

void ReadMpegDescription(FileKind kind, SoundFileRecord& record, const base::String255& path,
                         bool wrapped) {
  riff::ClearDescription(riff::CurrentDescription);
  if (kind == FileKind::kMps) {
    // The description is only read: a read-only MPS file keeps its description too.
    const std::uint8_t mode = runtime::OpenMode;
    runtime::OpenMode = 0;
    riff::ReadInfoList(path, riff::CurrentDescription);
    runtime::OpenMode = mode;
  } else {
    ReadDatDescription(record, riff::CurrentDescription);
    if (wrapped) AddWrapperDescription(path);
  }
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
  bool wrapped = false;
  const FrameFormat format =
      DecodeFrameHeader(FirstFrameHeader(kind, record.MpsKey, path, file, wrapped));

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
  const std::uint32_t bytes =
      has_wav_header ? header.Get32(kWavDataLengthAt) : riff::ByteSize(file);  // may pass 2 GB
  record.DataWords = runtime::GuardedTrunc(static_cast<float>(bytes / 2.0));
  record.TotalWords = TotalWordsOf(record);
  runtime::GuardedClose(file);
  runtime::LastFileError = runtime::GuardedIoResult();

  if (with_description == 1) ReadMpegDescription(kind, record, path, wrapped);
}

void CreateMp2(const SoundFileRecord& record) {
  CreateZeroFile(record.Path, 1, 4);
}

void CreateMpg(const SoundFileRecord& record) {
  CreateZeroFile(record.Path, 2, kWavHeaderSize / 2);
}

}  // namespace soundfile
