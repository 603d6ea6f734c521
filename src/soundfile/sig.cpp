/*
 * Creates, reads and completes sound files whose 1024-byte header holds decimal texts at fixed
 * offsets, with the audio behind it. Creating writes zeros, completing puts the texts into that
 * space, and reading takes the format from them and the audio length from the file size. Reader
 * and writer get the description offsets from the same visitor, so they stay in step. The
 * description itself passes through the global CurrentDescription, and one switch decides for both
 * directions whether its block is used.
 */
#include "soundfile/sig.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/text.h"
#include "riff/description.h"
#include "runtime/decimal.h"
#include "runtime/file_layer.h"
#include "soundfile/wav.h"

namespace soundfile {

bool SigDescriptionsEnabled = false;

using runtime::DataFile;

namespace {

// The title's length byte lies here; up to 62 characters follow at 256 to 317.
constexpr std::int32_t kTitleAt = 255;

// The description block: where each field lies in the header.
template <typename Description, typename Visit>
void ForEachSigField(Description& d, Visit visit) {
  // These offsets are the file format, so moving one makes existing headers unreadable. A field of
  // capacity N takes N + 1 bytes: the one at 410 has room for 9 characters before the next begins
  // at 420.
  visit(400, d.iobw);
  visit(410, d.idah);
  visit(420, d.iarh);
  visit(500, d.iprg);
  visit(600, d.iaut);
  visit(700, d.ikey);
}

// Reads a number line without its LF. The width may be at most 8, the size of the buffer.
std::int32_t ReadNumber(runtime::DataFile& file, std::int32_t offset, std::uint16_t width) {
  std::array<char, 8> text{};
  runtime::GuardedSeek(file, offset);
  runtime::GuardedBlockRead(file, text.data(), width);
  std::int32_t value = 0;
  runtime::DecimalValue(std::string_view(text.data(), width), value);  // not a number: 0
  return value;
}

// A field as stored: a length byte, then the slot. A length beyond the field's capacity
// (a damaged header) is cut to it.
template <std::size_t N>
void ReadStored(runtime::DataFile& file, std::int32_t offset, base::ShortString<N>& field) {
  std::array<char, N + 1> slot{};
  runtime::GuardedSeek(file, offset);
  runtime::GuardedBlockRead(file, slot.data(), static_cast<std::uint16_t>(slot.size()));
  // The length byte is read as unsigned, so 200 counts as 200 and not as a negative number; for a
  // title it is then cut to 62.
  const std::size_t length = std::min<std::size_t>(static_cast<std::uint8_t>(slot[0]), N);
  field = std::string_view(slot.data() + 1, length);
}

// Writes the length byte and just the characters in use; the rest of the slot keeps what the file
// held there.
template <std::size_t N>
void WriteStored(runtime::DataFile& file, std::int32_t offset, const base::ShortString<N>& field) {
  runtime::GuardedSeek(file, offset);
  runtime::GuardedBlockWrite(file, &field.length, 1);
  runtime::GuardedBlockWrite(file, field.chars.data(), field.length);
}

void WriteText(runtime::DataFile& file, std::string_view text) {
  runtime::GuardedBlockWrite(file, text.data(), static_cast<std::uint16_t>(text.size()));
}

// The number right-aligned in `width` places, at most `width` characters, then LF.
void WriteNumberLine(runtime::DataFile& file, std::int32_t value, std::size_t width) {
  // Cutting to the width keeps each line at width + 1 bytes, so the lines behind it stay at their
  // offsets. 44100 in 6 places becomes a blank, five digits and the LF.
  WriteText(file, base::NumberText(value, static_cast<int>(width)).substr(0, width) + "\n");
}

template <std::size_t N>
bool OneOf(std::int32_t value, const std::array<std::int32_t, N>& allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

}  // namespace

void CreateSig(const SoundFileRecord& record) {
  // 512 records of 2 bytes make the 1024 bytes.
  CreateZeroFile(record.Path, 2, kSigHeaderSize / 2);
}

void ReadSig(SoundFileRecord& record, std::uint8_t /*with_description*/) {
  runtime::DataFile file;
  runtime::GuardedAssign(file, record.Path);
  // A record size of 1 makes seeks, block counts and the file size count bytes.
  runtime::GuardedReset(file, 1);
  runtime::IdleHook();
  runtime::GuardedSeek(file, 0);
  const std::int32_t channels = ReadNumber(file, 0, 2);
  // Numbers other than 1, 2 and 8, including the 0 that unreadable text gives, become 2 channels.
  record.Channels = OneOf(channels, std::array{1, 2, 8}) ? static_cast<std::uint16_t>(channels) : 2;
  const auto base_rate = static_cast<std::uint16_t>(ReadNumber(file, 3, 6));
  record.BaseRate = OneOf(base_rate, std::array{32000, 44100, 48000}) ? base_rate : 32000;
  // A divisor whose low byte is 0 (0, 256 ...) would divide by zero: taken as 1.
  const auto divisor = static_cast<std::uint8_t>(ReadNumber(file, 20, 3));
  record.RateDivisor = divisor == 0 ? 1 : divisor;
  // The quotient is truncated: 44100 with divisor 8 gives 5512.
  record.SampleRate = static_cast<std::uint16_t>(static_cast<double>(record.BaseRate) /
                                                 static_cast<double>(record.RateDivisor));
  // An odd last byte is dropped: 2049 bytes are 1024 words. Single precision holds whole counts
  // exactly up to 16777216 words; larger ones may be rounded.
  const std::int32_t words =
      runtime::GuardedTrunc(static_cast<float>(runtime::GuardedFileSize(file) / 2.0));
  record.Kind = FileKind::kSig;
  record.FormatTag = 1;
  record.HeaderWords = kSigHeaderSize / 2;
  record.DataWords = words - record.HeaderWords;
  record.TotalWords = TotalWordsOf(record);
  riff::ClearDescription(riff::CurrentDescription);
  if (SigDescriptionsEnabled) {
    ReadStored(file, kTitleAt, record.Title);
    riff::CurrentDescription.icmt = record.Title;
    ForEachSigField(riff::CurrentDescription,
                    [&](std::int32_t offset, auto& field) { ReadStored(file, offset, field); });
  }
  runtime::GuardedClose(file);
  runtime::LastFileError = runtime::GuardedIoResult();
  // Runs with the switch off too, and then replaces the caller's Title with what clearing left in
  // icmt.
  record.Title = riff::CurrentDescription.icmt;
}

void CompleteSig(const SoundFileRecord& record) {
  runtime::DataFile file;
  runtime::GuardedAssign(file, record.Path);
  runtime::GuardedReset(file, 1);
  runtime::GuardedSeek(file, 0);
  WriteNumberLine(file, record.Channels, 2);
  runtime::GuardedSeek(file, 3);
  WriteNumberLine(file, record.BaseRate, 6);
  WriteText(file, "   0\n   0\n");
  runtime::GuardedSeek(file, 20);
  // A SampleRate of 0 makes the stored divisor 1, whatever RateDivisor holds.
  WriteNumberLine(file, record.SampleRate != 0 ? record.RateDivisor : 1, 3);
  WriteText(file, "mod_1 \nmod_2 \nnb_blok\n");
  // An LF at 254 and 63 blanks over 255 to 317 cover the whole title slot. This has to precede the
  // title, so that a shorter one leaves no characters of an older one behind it.
  runtime::GuardedSeek(file, kTitleAt - 1);
  WriteText(file, "\n" + std::string(63, ' '));
  WriteStored(file, kTitleAt, record.Title);
  if (SigDescriptionsEnabled)
    ForEachSigField(riff::CurrentDescription, [&](std::int32_t offset, const auto& field) {
      WriteStored(file, offset, field);
    });
  runtime::GuardedClose(file);
  runtime::LastFileError = runtime::GuardedIoResult();
}

}  // namespace soundfile
