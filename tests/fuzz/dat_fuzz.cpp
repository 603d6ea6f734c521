// .DAT descriptions and cue-time texts: any .DAT file reads alike on both DOS kinds and
// gives cue times that are times; a description written to a .DAT file reads back
// field for field; cue-time texts and values convert back and forth in every format.
//
// Input: the .DAT text, "@@@@", the round trip's description texts and cue times,
// "@@@@", a cue-time text, "@@@@", failures of the in-memory DOS for one more reading
// (FuzzMachine::InjectFailures).
#include <algorithm>
#include <array>

#include "description_input.h"
#include "fuzz_machine.h"
#include "fuzz_target.h"
#include "soundfile/dat.h"

namespace {

using fuzz::Expect;

// The most a time text can say: 24:59:59.999.
constexpr std::int32_t kLatestMillis = ((24 * 60 + 59) * 60 + 59) * 1000 + 999;
constexpr std::int32_t kLatestSeconds = (24 * 60 + 59) * 60 + 59;

bool IsTime(std::int32_t value, std::uint8_t format) {
  const bool millis = format == 4 || format == 6;
  return value == soundfile::kCueTimeNotSet ||
         (value >= 0 && value <= (millis ? kLatestMillis : kLatestSeconds));
}

// The fields a .DAT file holds, by the description's names.
bool InDat(std::string_view name) {
  static constexpr std::array<std::string_view, 22> kWritten{
      "icmt", "ipta", "iwyk", "ikom", "iaut", "ipro", "iwyd", "irok", "ikod", "iktg", "ibpm",
      "izak", "itot", "itin", "itou", "itmx", "itnp", "itnk", "itlp", "itlk", "itfp", "itfk"};
  return std::find(kWritten.begin(), kWritten.end(), name) != kWritten.end();
}

// A value as a .DAT line can hold it: one line, no blanks around it.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n' || c == '\x1A') c = '_';
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string ReadDat() {
  soundfile::SoundFileRecord record;
  soundfile::FillSoundFileDefaults(record, soundfile::kSigDefaults);
  record.Path = "C:\\A.MP2";
  riff::DescriptionRecord description;
  runtime::LastFileError = 0;
  soundfile::ReadDatDescription(record, description);
  for (const std::int32_t cue : record.CueTimes)
    Expect(IsTime(cue, 4), "a .DAT gave a cue time that is no time: " + std::to_string(cue));
  return std::to_string(runtime::LastFileError) + "\n" + fuzz::Describe(record) +
         fuzz::Describe(description);
}

void RoundTrip(fuzz::Reader& reader) {
  soundfile::SoundFileRecord record;
  soundfile::FillSoundFileDefaults(record, soundfile::kSigDefaults);
  record.Path = "C:\\B.MP2";
  // A cue time's text holds minutes (up to 99), seconds and milliseconds.
  for (std::int32_t& cue : record.CueTimes)
    cue = static_cast<std::int32_t>(reader.U32() % 6000001) - 1;
  const riff::DescriptionRecord written = fuzz::DescriptionFrom(reader, InDat, OneLine);

  fuzz::FuzzMachine machine(fuzz::DosKind::kFake, true);
  soundfile::WriteDatDescription(record, written);
  soundfile::SoundFileRecord read_record = record;
  read_record.CueTimes.fill(12345);
  riff::DescriptionRecord read;
  soundfile::ReadDatDescription(read_record, read);
  Expect(runtime::LastFileError == 0, "a written .DAT does not read back");
  Expect(read_record.CueTimes == record.CueTimes, "cue times do not read back from a .DAT");
  riff::DescriptionRecord expected = written;
  soundfile::CueTimesToDescription(record, expected);
  for (const fuzz::DescriptionField& field : fuzz::DescriptionFields())
    fuzz::ExpectSame(field.get(read), InDat(field.name) ? field.get(expected) : "",
                     std::string(".DAT field ") + field.name);
}

void CheckCueText(const std::string& text) {
  for (std::uint8_t format = 0; format <= 7; ++format) {
    std::int32_t value = 99;
    soundfile::TextToCueTime(base::String255(text), value, format);
    Expect(IsTime(value, format), "a cue text read as no time: " + std::to_string(value));
    if (value < 0) continue;
    base::String255 again;
    soundfile::CueTimeToText(value, again, format);
    std::int32_t back = 99;
    soundfile::TextToCueTime(again, back, format);
    Expect(back == value, "a cue time does not survive its text in format " +
                              std::to_string(format) + ": " + std::to_string(value) + " -> " +
                              again.str() + " -> " + std::to_string(back));
  }
}

}  // namespace

ZARYSEK_FUZZ_TARGET(dat) {
  const std::vector<std::string> parts = fuzz::SplitParts(input, 4);
  const auto read = [](fuzz::FuzzMachine&) { return ReadDat(); };
  fuzz::OnBothMachines({}, {{"C:\\A.DAT", parts[0]}}, false, read);
  fuzz::OnFailingMachine(parts[3], {}, {{"C:\\A.DAT", parts[0]}}, false, read);
  fuzz::Reader reader(parts[1]);
  RoundTrip(reader);
  CheckCueText(parts[2]);
  // Any value at all converts to a text without harm.
  fuzz::Reader values(parts[2]);
  base::String255 text;
  for (std::uint8_t format = 0; format <= 7; ++format)
    soundfile::CueTimeToText(static_cast<std::int32_t>(values.U32()), text, format);
}
