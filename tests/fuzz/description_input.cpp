/*
 * Fills description records from fuzz input by walking the table of DescriptionFields, and tells
 * round-trip checks which texts and fields to expect back from a LIST INFO chunk.
 */
#include "description_input.h"

#include <set>

#include "riff/info_list.h"

namespace fuzz {

riff::DescriptionRecord DescriptionFrom(Reader& reader,
                                        const std::function<bool(std::string_view)>& keep,
                                        const std::function<std::string(std::string)>& clean) {
  riff::DescriptionRecord description;
  for (const DescriptionField& field : DescriptionFields()) {
    // A skipped field takes no bytes from the reader, so `keep` also decides which bytes the later
    // fields get.
    if (!keep(field.name)) continue;
    std::string text = reader.Text(field.capacity);
    if (clean) text = clean(std::move(text));
    field.set(description, text);
  }
  return description;
}

std::string ThroughInfoList(std::string_view text) {
  const base::String255 stored =
      riff::ConvertPolishLetters(text, riff::LetterRow::kMazovia, riff::LetterRow::kWindows1250);
  return riff::ConvertPolishLetters(stored, riff::LetterRow::kWindows1250,
                                    riff::LetterRow::kMazovia)
      .str();
}

bool ReadFromInfoList(std::string_view name) {
  static const std::set<std::string_view> kWrittenOnly{
      "iarl", "iart", "icms", "icop", "icrp", "idim", "idpi", "ignr", "ilgt",
      "imed", "inam", "iplt", "iprd", "isbj", "ishp", "isrc", "isrf", "itch"};
  // Every name outside the set counts as read, an unknown one too.
  return !kWrittenOnly.contains(name);
}

}  // namespace fuzz
