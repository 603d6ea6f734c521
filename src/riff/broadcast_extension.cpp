#include "riff/broadcast_extension.h"

#include <array>
#include <string_view>

#include "riff/chunks.h"
#include "riff/info_list.h"

namespace riff {

namespace {

// The fixed fields up to the origination time, by their byte offsets in the chunk.
constexpr std::uint32_t kDescriptionAt = 0;
constexpr std::uint32_t kDescriptionBytes = 256;
constexpr std::uint32_t kOriginatorAt = 256;
constexpr std::uint32_t kOriginatorBytes = 32;
constexpr std::uint32_t kDateAt = 320;
constexpr std::uint32_t kDateBytes = 10;
constexpr std::uint32_t kFieldsRead = 338;  // through OriginationTime

// A fixed-size text: up to its first zero byte, without the blanks at its end, the
// Polish letters in Mazovia.
base::String255 FieldText(const std::array<std::uint8_t, kFieldsRead>& bytes, std::uint32_t at,
                          std::uint32_t size) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data() + at), size);
  text = text.substr(0, text.find('\0'));
  text = text.substr(0, text.find_last_not_of(' ') + 1);
  return ConvertPolishLetters(text, LetterRow::kWindows1250, LetterRow::kMazovia);
}

bool IsDigits(std::string_view text) {
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

// "yyyy-mm-dd", the separators being any of "-_:/. " (the chunk's own rule leaves them
// free); empty for anything else.
base::String255 DateText(std::string_view date) {
  constexpr std::string_view kSeparators = "-_:/. ";
  if (date.size() != kDateBytes || !IsDigits(date.substr(0, 4)) || !IsDigits(date.substr(5, 2)) ||
      !IsDigits(date.substr(8, 2)) || kSeparators.find(date[4]) == std::string_view::npos ||
      kSeparators.find(date[7]) == std::string_view::npos)
    return {};
  return base::String255(std::string(date.substr(0, 4)) + "-" + std::string(date.substr(5, 2)) +
                         "-" + std::string(date.substr(8, 2)));
}

}  // namespace

void ReadBextDescription(const base::String255& name, DescriptionRecord& record) {
  std::uint32_t size = 0;
  std::uint32_t position = 0;
  FindChunk(name, "bext", size, position);
  if (size == 0 || position == 0) return;
  std::array<std::uint8_t, kFieldsRead> bytes{};  // what the chunk does not hold stays 0
  runtime::DataFile file;
  OpenByName(file, name);
  SeekByte(file, position);
  runtime::GuardedBlockRead(file, bytes.data(),
                            static_cast<std::uint16_t>(size < kFieldsRead ? size : kFieldsRead));
  CloseAndDiscard(file);

  if (const base::String255 text = FieldText(bytes, kDescriptionAt, kDescriptionBytes);
      !text.empty())
    record.icmt = text;
  if (const base::String255 text = FieldText(bytes, kOriginatorAt, kOriginatorBytes); !text.empty())
    record.ieng = text;
  const base::String255 date = DateText(FieldText(bytes, kDateAt, kDateBytes).view());
  if (!date.empty()) record.icrd = date;
}

}  // namespace riff
