/*
 * Moves description texts between a DescriptionRecord and the LIST INFO chunk of a RIFF file; one
 * table ties each four-character code to its field and drives reading, writing, sizing and
 * filling. Reading walks to the first LIST chunk and converts each text from Windows-1250 to
 * Mazovia; writing converts the other way. Writing cuts off the old list, stores the new sizes and
 * only then appends the texts, so InfoTextChunkSize and AppendTextChunk must agree to the byte.
 */
#include "riff/info_list.h"

#include <algorithm>
#include <limits>
#include <string>

#include "riff/chunks.h"
#include "runtime/decimal.h"
#include "runtime/library_state.h"

namespace riff {

namespace {

// The most a text sub-chunk may hold for the reader to take it: larger ones are skipped.
constexpr std::uint32_t kDataAreaSize = 100;

// One sub-chunk code and the field it carries.
struct InfoField {
  // Compared exactly, upper and lower case being different: "IART" and "iart" are not the same
  // code.
  FourCC code;
  std::string_view (*get)(const DescriptionRecord&);
  void (*set)(DescriptionRecord&, std::string_view);  // cuts to the field's capacity
  bool read;                                          // the reader fills the field
};

// The fields are ShortStrings of different capacities and so of different types; the two
// captureless lambdas hide that behind plain function pointers, which lets one array hold them
// all.
template <auto Member>
constexpr InfoField Field(const char (&code)[5], bool read) {
  return {MakeFourCC(code), [](const DescriptionRecord& r) { return (r.*Member).view(); },
          [](DescriptionRecord& r, std::string_view text) { r.*Member = text; }, read};
}

using R = DescriptionRecord;
constexpr bool kRead = true;
// Such a field is written to the file, but its text is ignored when a file is read.
constexpr bool kWriteOnly = false;

// In write order: the field order, except that the cue pairs iAnz/iAnt go together.
constexpr std::array<InfoField, 69> kInfoFields{{
    Field<&R::iarl>("IARL", kWriteOnly), Field<&R::iart>("IART", kWriteOnly),
    Field<&R::icms>("ICMS", kWriteOnly), Field<&R::icmt>("ICMT", kRead),
    Field<&R::icop>("ICOP", kWriteOnly), Field<&R::icrd>("ICRD", kRead),
    Field<&R::icrp>("ICRP", kWriteOnly), Field<&R::idim>("IDIM", kWriteOnly),
    Field<&R::idpi>("IDPI", kWriteOnly), Field<&R::ieng>("IENG", kRead),
    Field<&R::ignr>("IGNR", kWriteOnly), Field<&R::ikey>("IKEY", kRead),
    Field<&R::ilgt>("ILGT", kWriteOnly), Field<&R::imed>("IMED", kWriteOnly),
    Field<&R::inam>("INAM", kWriteOnly), Field<&R::iplt>("IPLT", kWriteOnly),
    Field<&R::iprd>("IPRD", kWriteOnly), Field<&R::isbj>("ISBJ", kWriteOnly),
    Field<&R::isft>("ISFT", kRead),      Field<&R::ishp>("ISHP", kWriteOnly),
    Field<&R::isrc>("ISRC", kWriteOnly), Field<&R::isrf>("ISRF", kWriteOnly),
    Field<&R::itch>("ITCH", kWriteOnly), Field<&R::ipta>("ipta", kRead),
    Field<&R::iwyk>("iwyk", kRead),      Field<&R::ikom>("ikom", kRead),
    Field<&R::iaut>("iaut", kRead),      Field<&R::izak>("izak", kRead),
    Field<&R::ipro>("ipro", kRead),      Field<&R::iwyd>("iwyd", kRead),
    Field<&R::irok>("irok", kRead),      Field<&R::ikod>("ikod", kRead),
    Field<&R::ibpm>("ibpm", kRead),      Field<&R::iktg>("iktg", kRead),
    Field<&R::itot>("itot", kRead),      Field<&R::itin>("itin", kRead),
    Field<&R::itou>("itou", kRead),      Field<&R::itmx>("itmx", kRead),
    Field<&R::itnp>("itnp", kRead),      Field<&R::itnk>("itnk", kRead),
    Field<&R::itlp>("itlp", kRead),      Field<&R::itlk>("itlk", kRead),
    Field<&R::itfp>("itfp", kRead),      Field<&R::itfk>("itfk", kRead),
    Field<&R::iprg>("iprg", kRead),      Field<&R::iobw>("iobw", kRead),
    Field<&R::idah>("idah", kRead),      Field<&R::iarh>("iarh", kRead),
    Field<&R::idyr>("idyr", kRead),      Field<&R::iork>("iork", kRead),
    Field<&R::icho>("icho", kRead),      Field<&R::iwy2>("iwy2", kRead),
    Field<&R::iwy3>("iwy3", kRead),      Field<&R::incd>("incd", kRead),
    Field<&R::icas>("icas", kRead),      Field<&R::ikat>("ikat", kRead),
    Field<&R::inad>("inad", kRead),      Field<&R::ia1z>("iA1z", kRead),
    Field<&R::ia1t>("iA1t", kRead),      Field<&R::ia2z>("iA2z", kRead),
    Field<&R::ia2t>("iA2t", kRead),      Field<&R::ia3z>("iA3z", kRead),
    Field<&R::ia3t>("iA3t", kRead),      Field<&R::ia4z>("iA4z", kRead),
    Field<&R::ia4t>("iA4t", kRead),      Field<&R::ia5z>("iA5z", kRead),
    Field<&R::ia5t>("iA5t", kRead),      Field<&R::ia6z>("iA6z", kRead),
    Field<&R::ia6t>("iA6t", kRead),
}};

// Older files give two cue times as whole seconds; they are read into time texts.
constexpr std::array<InfoField, 2> kSecondsFields{{
    Field<&R::itin>("intr", kRead),
    Field<&R::itmx>("imix", kRead),
}};

// "5" becomes 00:05.000, "45" 00:45.000, a minute or more 01:00.000.
void StoreSeconds(DescriptionRecord& record, const InfoField& field, std::string_view text) {
  std::int32_t seconds = 0;
  // The number only selects the form; below 60 the text itself is inserted. The finished time has
  // 9 characters, "00:45.000" for "45", which just fills itin and itmx.
  if (!runtime::DecimalValue(text, seconds)) return;  // not a number: the field keeps its value
  std::string time;
  if (seconds < 10)
    time = "00:0" + std::string(text) + ".000";
  else if (seconds < 60)
    time = "00:" + std::string(text) + ".000";
  else
    time = "01:00.000";
  field.set(record, time);
}

// An empty text or an unknown code changes nothing, and when a code occurs twice the later text
// replaces the earlier one.
void StoreText(DescriptionRecord& record, FourCC code, std::string_view text) {
  if (text.empty()) return;
  for (const InfoField& field : kInfoFields)
    if (field.code == code) {
      // The search ends here even for a write-only field, whose stored text is thereby dropped.
      if (field.read) field.set(record, text);
      return;
    }
  for (const InfoField& field : kSecondsFields)
    if (field.code == code) return StoreSeconds(record, field, text);
}

// Walks the top level up to the first LIST chunk, whatever its list type.
bool ReachFirstList(runtime::DataFile& file) {
  runtime::GuardedSeek(file, kRiffHeaderSize);
  while (!runtime::GuardedEof(file)) {
    runtime::IdleHook();
    ChunkHeader header;
    if (ReadChunkHeader(file, header) != HeaderRead::kWhole) return false;
    // The position is now on the list type, which ReadInfoList reads next.
    if (header.code == kListCode) return true;
    runtime::IdleHook();
    if (!SkipChunkData(file, header.size)) return false;
  }
  return false;
}

// Reads sub-chunks up to the end of the file (the list size does not bound them) or
// the first one that cannot be read whole, which stores nothing.
void ReadSubChunks(runtime::DataFile& file, DescriptionRecord& record) {
  std::uint16_t status = 0;
  while (!runtime::GuardedEof(file) && status == 0) {
    runtime::IdleHook();
    ChunkHeader header;
    if (ReadChunkHeader(file, header) != HeaderRead::kWhole) {
      // Dropping the error keeps a cut or stray tail after the last good sub-chunk from showing up
      // in LastFileError.
      runtime::GuardedIoResult();
      return;
    }
    if (header.size > kDataAreaSize) {  // stepped over whole, pad byte included
      if (!SkipChunkData(file, header.size)) {
        runtime::GuardedIoResult();
        return;
      }
      // A failed skip ends the loop through its condition, as a failed read does below.
      status = runtime::GuardedIoResult();
      continue;
    }
    std::array<char, kDataAreaSize> data{};  // fresh, so no earlier text can leak in
    // The size is at most 100 at this point, so it fits both the buffer and the 16-bit count.
    runtime::GuardedBlockRead(file, data.data(), static_cast<std::uint16_t>(header.size));
    status = runtime::GuardedIoResult();
    // Sub-chunks start at even offsets: after 5 data bytes comes a pad byte that the size does not
    // count.
    if (header.size & 1) SeekByte(file, BytePosition(file) + 1);
    if (status != 0) continue;  // cut short by the end of the file
    // The last byte is the terminator.
    const std::size_t length = header.size > 0 ? static_cast<std::size_t>(header.size) - 1 : 0;
    const base::String255 text = ConvertPolishLetters(std::string_view(data.data(), length),
                                                      LetterRow::kWindows1250, LetterRow::kMazovia);
    StoreText(record, header.code, text);
  }
}

}  // namespace

// Finds each character in the source row and takes the one in the same column of the target row.
// One byte replaces one byte, so the length never changes, which the size calculation for writing
// depends on.
base::String255 ConvertPolishLetters(std::string_view text, LetterRow source, LetterRow target) {
  const auto& from = PolishLetterTable[static_cast<std::size_t>(source)];
  const auto& to = PolishLetterTable[static_cast<std::size_t>(target)];
  base::String255 out = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    // Plain letters are the same in both rows' code pages and need no search.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) continue;
    const auto column = std::find(from.begin(), from.end(), static_cast<std::uint8_t>(c));
    if (column != from.end()) out[i] = static_cast<char>(to[column - from.begin()]);
  }
  return out;
}

std::int32_t InfoTextChunkSize(std::string_view text) {
  if (text.empty()) return 0;
  // The terminating zero counts as data. "Rock" gives 5 data bytes, an 8-byte header and a pad
  // byte, 14 in all; an empty text takes no space because no chunk is written for it.
  const auto size = static_cast<std::int32_t>(text.size()) + 1;
  return kChunkHeaderSize + size + (size & 1);
}

void AppendTextChunk(const base::String255& name, std::string_view code, std::string_view text) {
  if (text.empty()) return;
  // Cutting at 99 leaves room for the terminator and keeps the chunk within the 100 bytes the
  // reader accepts. The longest field holds 62 characters, so no field is cut here and the size
  // computed beforehand stays right.
  base::ShortString<kDataAreaSize> data = ConvertPolishLetters(
      text.substr(0, kDataAreaSize - 1), LetterRow::kMazovia, LetterRow::kWindows1250);
  data += '\0';
  // The stored size includes the terminator but not the pad byte written after the data.
  const auto size = static_cast<std::int32_t>(data.size());
  runtime::DataFile file;
  OpenByName(file, name);
  SeekToEnd(file);
  WriteFourCC(file, MakeFourCC(code));
  WriteInt32(file, size);
  runtime::GuardedBlockWrite(file, data.chars.data(), data.length);
  if (size & 1) WritePadByte(file);
  CloseAndDiscard(file);
}

// Counts the whole chunk with its own 12-byte header: a record holding only "Rock" gives 14 + 12 =
// 26. With no text at all the result is 0, meaning no list, not an empty one.
std::uint32_t InfoListSize(const DescriptionRecord& record) {
  std::uint32_t sum = 0;
  for (const InfoField& field : kInfoFields)
    sum += static_cast<std::uint32_t>(InfoTextChunkSize(field.get(record)));
  return sum == 0 ? 0 : sum + kListHeaderSize;
}

void WriteInfoList(const base::String255& name, const DescriptionRecord& record) {
  // Must come first: it cuts the file at the old list, along with whatever follows it, and
  // corrects the form size that is read next.
  RemoveInfoList(name);
  const std::int64_t form_size = RiffFormSize(name);
  if (form_size < 0) return;
  const std::uint32_t list_size = InfoListSize(record);
  // The old list is gone by now, so writing an empty record removes the description from the file.
  if (list_size == 0) return;
  // A list that would carry the form past 4 GB cannot be described by its size.
  const std::int64_t new_form_size = form_size + list_size;
  if (new_form_size > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) return;
  // The list size is even, being a sum of even parts, so with the even form size left by the
  // removal no pad byte gets in before the list. For a 1000-byte file and a 26-byte list the form
  // size goes from 992 to 1018, and the finished file has 1026 bytes.
  WriteRiffFormSize(name, static_cast<std::uint32_t>(new_form_size));
  // A chunk's size leaves out its own 8-byte header: of 26 bytes 18 are stored, 4 for "INFO" and
  // 14 for the text chunk.
  AppendChunkHeader(name, kListCode.view(), list_size - kChunkHeaderSize);
  AppendFourCC(name, kInfoCode.view());
  for (const InfoField& field : kInfoFields)
    AppendTextChunk(name, field.code.view(), field.get(record));
}

// The record is not cleared first, so a field without a text in the file keeps what the caller had
// in it.
void ReadInfoList(const base::String255& name, DescriptionRecord& record) {
  runtime::DataFile file;
  OpenByName(file, name);
  runtime::IdleHook();
  runtime::GuardedSeek(file, 0);
  runtime::IdleHook();
  // The order of the conditions is the order of reading, each one starting where the one before
  // left the file. If the first LIST is not INFO, nothing is read, even when a LIST INFO comes
  // later.
  if (ReadFourCC(file) == kRiffCode && ReachFirstList(file) && ReadFourCC(file) == kInfoCode)
    ReadSubChunks(file, record);
  runtime::GuardedClose(file);
  runtime::IdleHook();
  runtime::LastFileError = runtime::GuardedIoResult();
}

// Covers the write-only fields too, since the read flag is not consulted; fields that already hold
// text are left as they are.
void FillEmptyFields(DescriptionRecord& record, const DescriptionRecord& from) {
  for (const InfoField& field : kInfoFields)
    if (field.get(record).empty()) field.set(record, field.get(from));
}

}  // namespace riff
