/*
 * Reads, creates and completes sound files behind a 44-byte WAV header, and supplies the header
 * and zero-file routines that the SIG and MPS code uses too. The header is kept as raw bytes and
 * its fields are converted on access, so the layout does not depend on the machine's byte order.
 * Reading loads the header, searches for the data chunk, fills the record and then, on request,
 * the description. Completing turns the record back into a header, so its lengths must be final by
 * then. The header steps report through the global LastFileError, which is tested before the work
 * goes on.
 */
#include "soundfile/wav.h"

#include <algorithm>
#include <array>

#include "base/little_endian.h"
#include "riff/chunks.h"
#include "riff/description.h"
#include "riff/info_list.h"

namespace soundfile {

using runtime::DataFile;

// The accessors do not check the offset: in the 44 bytes a 16-bit field can begin at 42 at the
// latest, a 32-bit field at 40.
std::uint16_t WavHeader::Get16(std::size_t offset) const {
  return base::GetLe16(&bytes[offset]);
}

std::uint32_t WavHeader::Get32(std::size_t offset) const {
  return base::GetLe32(&bytes[offset]);
}

void WavHeader::Put16(std::size_t offset, std::uint16_t value) {
  base::PutLe16(&bytes[offset], value);
}

void WavHeader::Put32(std::size_t offset, std::uint32_t value) {
  base::PutLe32(&bytes[offset], value);
}

// Compares as many bytes as the tag has, so the tag must end within the header. The cast makes
// characters above 127 match even where char is signed.
bool WavHeader::HasTag(std::size_t offset, std::string_view tag) const {
  return std::equal(tag.begin(), tag.end(), bytes.begin() + offset,
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

void WavHeader::PutTag(std::size_t offset, std::string_view tag) {
  std::copy(tag.begin(), tag.end(), bytes.begin() + offset);
}

void ReadHeaderRecord(const base::String255& path, WavHeader& header) {
  runtime::EnterFileGuard();
  runtime::DataFile file;
  runtime::GuardedAssign(file, path);
  // One record is the whole header, so the seek to 0 and the count of 1 below are in units of 44
  // bytes.
  runtime::GuardedReset(file, kWavHeaderSize);
  runtime::IdleHook();
  runtime::GuardedSeek(file, 0);
  runtime::IdleHook();
  runtime::GuardedBlockRead(file, header.bytes.data(), 1);
  runtime::GuardedClose(file);
  runtime::IdleHook();
  runtime::LeaveFileGuard();
  runtime::LastFileError = runtime::GuardedIoResult();
}

void WriteHeaderRecord(const base::String255& path, const WavHeader& header) {
  runtime::EnterFileGuard();
  runtime::DataFile file;
  runtime::GuardedAssign(file, path);
  // Reset keeps the file's content, where a rewrite would empty it; the audio data behind the
  // header must survive this.
  runtime::GuardedReset(file, kWavHeaderSize);
  runtime::GuardedSeek(file, 0);
  runtime::GuardedBlockWrite(file, header.bytes.data(), 1);
  runtime::GuardedClose(file);
  runtime::LeaveFileGuard();
  runtime::LastFileError = runtime::GuardedIoResult();
}

// Tests a file against the canonical layout, with the data tag at its fixed place. A file with a
// longer format chunk therefore gives false, even if its lengths are right.
bool WavLengthsAgree(const base::String255& path) {
  WavHeader header;
  runtime::DataFile file;
  runtime::EnterFileGuard();
  runtime::GuardedAssign(file, path);
  runtime::ResetReadOnly(file, 1);
  runtime::GuardedBlockRead(file, header.bytes.data(), kWavHeaderSize);
  const std::uint32_t size = riff::ByteSize(file);
  runtime::GuardedClose(file);
  runtime::LeaveFileGuard();
  if (runtime::GuardedIoResult() != 0 || !header.HasTag(0, "RIFF") ||
      !header.HasTag(kWavDataTagAt, "data"))
    return false;
  // The RIFF length must match exactly, while the data length may be smaller, since other chunks
  // can follow the audio. A file of 1044 bytes needs a RIFF length of 1036 and a data length of at
  // most 1000.
  return header.Get32(4) == size - 8 && header.Get32(kWavDataLengthAt) <= size - kWavHeaderSize;
}

void CreateZeroFile(const base::String255& path, std::uint16_t record_size, std::uint16_t records) {
  static constexpr std::array<std::uint8_t, 1024> kZeros{};
  runtime::DataFile file;
  runtime::GuardedAssign(file, path);
  runtime::GuardedRewrite(file, record_size);
  // A create that fails keeps its own code (5 access denied, 3 no such directory ...):
  // the writes on a handle that never opened would only replace it by 103.
  if (const std::uint16_t created = runtime::GuardedIoResult(); created != 0) {
    runtime::LastFileError = created;
    return;
  }
  // Takes record_size * records bytes from kZeros, so that product must not exceed 1024. The SIG
  // header, 2 * 512, uses it up exactly.
  runtime::GuardedBlockWrite(file, kZeros.data(), records);
  runtime::GuardedClose(file);
  runtime::LastFileError = runtime::GuardedIoResult();
}

void CreateWav(const SoundFileRecord& record) {
  CreateZeroFile(record.Path, 2, kWavHeaderSize / 2);
}

namespace {

struct RateClass {
  std::uint16_t sample_rate;
  std::uint16_t base_rate;
  std::uint8_t divisor;
};

// The rates of the sound library, each as a base rate and its divisor; any other rate
// is taken as 44100 Hz.
RateClass ClassifyRate(std::uint32_t rate) {
  // The order matters: each group of three shares a divisor, 1, then 2, then 4. A rate added
  // elsewhere would get the wrong one.
  static constexpr std::array<std::uint32_t, 9> kKnown{32000, 44100, 48000, 16000, 22050,
                                                       24000, 8000,  11025, 12000};
  const auto* found = std::find(kKnown.begin(), kKnown.end(), rate);
  // The full 32-bit rate is compared before it is narrowed, so 109636, whose low 16 bits are
  // 44100, is still treated as unknown.
  if (found == kKnown.end()) return {44100, 44100, 1};
  // 22050 is at index 4: 4 / 3 is 1, 1 << 1 is 2, and the base rate becomes 22050 * 2 = 44100.
  const auto divisor = static_cast<std::uint8_t>(1 << ((found - kKnown.begin()) / 3));
  return {static_cast<std::uint16_t>(rate), static_cast<std::uint16_t>(rate * divisor), divisor};
}

// Takes the format from fixed places in the first 44 bytes, but the place and length of the audio
// from the caller, who has searched for the data chunk.
void FillFromHeader(SoundFileRecord& record, const WavHeader& header, std::uint32_t data_position,
                    std::uint32_t data_length) {
  record.Kind = FileKind::kWav;
  record.FormatTag = header.Get16(kWavFormatTagAt);
  record.FormatLength = static_cast<std::int32_t>(header.Get32(kWavFormatLengthAt));
  record.Title = "Bez opisu";
  record.Channels = header.Get16(kWavChannelsAt);
  record.BitsPerSample = header.Get16(kWavBitsAt);
  const RateClass rate = ClassifyRate(header.Get32(kWavSampleRateAt));
  record.SampleRate = rate.sample_rate;
  record.BaseRate = rate.base_rate;
  record.RateDivisor = rate.divisor;
  record.HeaderWords = static_cast<std::int32_t>(data_position / 2);
  // The word count passes through single precision, as the stored format has it.
  record.DataWords = runtime::GuardedTrunc(static_cast<float>(data_length / 2.0));
  record.TotalWords = TotalWordsOf(record);
  record.StartWords = record.HeaderWords;
  record.BitRate = 1;
}

}  // namespace

void ReadWav(SoundFileRecord& record, std::uint8_t with_description) {
  const base::String255 path(record.Path);
  WavHeader header;
  ReadHeaderRecord(path, header);
  // A header that was read only in part is no header, whatever its bytes say.
  if (runtime::LastFileError != 0) {
    // Replaces the I/O code with the format code; the record keeps its earlier values.
    runtime::LastFileError = runtime::kUnknownFormat;
    return;
  }
  std::uint32_t data_position = 0;
  // Preset from the canonical place. The chunk search gets both variables because other chunks may
  // lie in front of the audio.
  std::uint32_t data_length = header.Get32(kWavDataLengthAt);
  riff::FindChunk(path, "data", data_length, data_position);
  FillFromHeader(record, header, data_position, data_length);
  if (with_description == 1) {
    // Cleared first so that fields the file lacks do not keep the text of a file read earlier.
    riff::ClearDescription(riff::CurrentDescription);
    riff::ReadInfoList(path, riff::CurrentDescription);
    // Has to come after FillFromHeader, which sets Title to its default text.
    record.Title = riff::CurrentDescription.icmt;
  }
}

WavHeader BuildWavHeader(const SoundFileRecord& record) {
  WavHeader header;
  // Unsigned, so that the largest count still fits: 2147483647 words are 4294967294 bytes.
  const auto data_bytes = static_cast<std::uint32_t>(record.DataWords) * 2;
  header.PutTag(0, "RIFF");
  // The 44 header bytes less the 8 of the RIFF tag and this length leave 36; 1000 words of audio
  // give 2036.
  header.Put32(4, data_bytes + 36);
  header.PutTag(8, "WAVE");
  header.PutTag(12, "fmt ");
  header.Put32(kWavFormatLengthAt, static_cast<std::uint32_t>(record.FormatLength));
  header.Put16(kWavFormatTagAt, record.FormatTag);
  header.Put16(kWavChannelsAt, record.Channels);
  header.Put32(kWavSampleRateAt, record.SampleRate);
  // Two bytes per sample: 44100 Hz in stereo gives 176400.
  const double byte_rate = static_cast<double>(static_cast<float>(record.SampleRate)) * 2.0 *
                           static_cast<double>(record.Channels);
  // The step through 64 bits keeps the conversion defined when the product exceeds 32 bits; the
  // field then takes its low 32 bits.
  header.Put32(kWavByteRateAt, static_cast<std::uint32_t>(static_cast<std::int64_t>(byte_rate)));
  header.Put16(kWavBlockAlignAt, static_cast<std::uint16_t>(record.Channels * 2));
  // Fixed at 16 whatever BitsPerSample holds, in line with the 2 bytes per sample in the lengths,
  // byte rate and block size above.
  header.Put16(kWavBitsAt, 16);
  header.PutTag(kWavDataTagAt, "data");
  header.Put32(kWavDataLengthAt, data_bytes);
  return header;
}

void CompleteWav(const SoundFileRecord& record) {
  const base::String255 path(record.Path);
  const WavHeader header = BuildWavHeader(record);
  WriteHeaderRecord(path, header);
  if (runtime::LastFileError == 0) {
    // Puts the data chunk's header where it really begins when the format chunk is
    // longer than 16 bytes.
    runtime::DataFile file;
    runtime::GuardedAssign(file, path);
    runtime::GuardedReset(file, 1);
    // The format chunk's body starts at 20, after 12 bytes of RIFF header and 8 of chunk header. A
    // FormatLength of 16 leads to 36, the canonical place, and 18 leads to 38.
    runtime::GuardedSeek(
        file, static_cast<std::int32_t>(20u + static_cast<std::uint32_t>(record.FormatLength)));
    runtime::GuardedBlockWrite(file, header.bytes.data() + kWavDataTagAt, 4);
    runtime::GuardedBlockWrite(file, header.bytes.data() + kWavDataLengthAt, 4);
    runtime::GuardedClose(file);
    runtime::LastFileError = runtime::GuardedIoResult();
  }
  riff::WriteInfoList(path, riff::CurrentDescription);
}

}  // namespace soundfile
