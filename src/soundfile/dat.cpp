#include "soundfile/dat.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/text.h"
#include "riff/file_names.h"
#include "runtime/decimal.h"
#include "runtime/file_layer.h"
#include "runtime/library_state.h"

namespace soundfile {

using riff::DescriptionRecord;

namespace {

// The ten cue-time fields in the order of CueTimes.
constexpr std::array<base::ShortString<9> DescriptionRecord::*, kCueTimeCount> kCueFields{
    &DescriptionRecord::itot, &DescriptionRecord::itin, &DescriptionRecord::itou,
    &DescriptionRecord::itmx, &DescriptionRecord::itnp, &DescriptionRecord::itnk,
    &DescriptionRecord::itlp, &DescriptionRecord::itlk, &DescriptionRecord::itfp,
    &DescriptionRecord::itfk};

constexpr std::uint8_t kDescriptionTimeFormat = 4;
// The minutes a cue time's text can count: two digits.
constexpr std::int32_t kLongestCueMinutes = 99;

// The .DAT keys and their fields: the lines after "Lit=" in the order they are
// written, then four keys that are read but never written.
template <typename Visit>
void ForEachDatField(DescriptionRecord& d, Visit visit) {
  constexpr bool kWritten = true;
  visit("Tyt", d.icmt, kWritten);
  visit("Pta", d.ipta, kWritten);
  visit("Wyk", d.iwyk, kWritten);
  visit("Kom", d.ikom, kWritten);
  visit("Aut", d.iaut, kWritten);
  visit("Pro", d.ipro, kWritten);
  visit("Wyd", d.iwyd, kWritten);
  visit("Rok", d.irok, kWritten);
  visit("Kod", d.ikod, kWritten);
  visit("Ktg", d.iktg, kWritten);
  visit("BPM", d.ibpm, kWritten);
  visit("Zak", d.izak, kWritten);
  visit("Tot", d.itot, kWritten);
  visit("Int", d.itin, kWritten);
  visit("Out", d.itou, kWritten);
  visit("Mix", d.itmx, kWritten);
  visit("NwP", d.itnp, kWritten);
  visit("NwK", d.itnk, kWritten);
  visit("LpP", d.itlp, kWritten);
  visit("LpK", d.itlk, kWritten);
  visit("FrP", d.itfp, kWritten);
  visit("FrK", d.itfk, kWritten);
  visit("CRD", d.icrd, !kWritten);
  visit("ENG", d.ieng, !kWritten);
  visit("SFT", d.isft, !kWritten);
  visit("KEY", d.ikey, !kWritten);
}

// Splits a line as the INI reader does: the key before the first "=", trimmed and
// upper-cased, the value after it, trimmed. False for a comment or a line without "=".
bool SplitDatLine(const base::String255& line, base::String255& key, base::String255& value) {
  const std::size_t equals = line.view().find('=');
  if (line.empty() || line[0] == ';' || equals == std::string_view::npos) return false;
  key = line.view().substr(0, equals);
  base::TrimSpaces(key);
  base::UpperCaseText(key);
  value = line.view().substr(equals + 1);
  base::TrimSpaces(value);
  return true;
}

// The field the value went into, or nullptr for a key that is not recognised.
const void* StoreDatValue(DescriptionRecord& description, const base::String255& key,
                          const base::String255& value) {
  const void* stored = nullptr;
  ForEachDatField(description, [&](std::string_view name, auto& field, bool) {
    if (base::UpperAscii(name) != key.view()) return;
    field = value;
    stored = &field;
  });
  return stored;
}

// The cue-time entry whose field that is, or kCueTimeCount for another field.
std::size_t CueIndexOf(const DescriptionRecord& description, const void* field) {
  for (std::size_t i = 0; i < kCueTimeCount; ++i)
    if (&(description.*kCueFields[i]) == field) return i;
  return kCueTimeCount;
}

// A .DAT line of an hour or more written as HH:MM:SS.fff (as this program once wrote
// them) is still read as such; today's lines count the minutes past 59 instead.
constexpr std::uint8_t kHoursTimeFormat = 6;

bool IsHoursTimeText(std::string_view text) {
  return std::count(text.begin(), text.end(), ':') == 2;
}

}  // namespace

base::String255 DatName(const base::String255& path) {
  const std::string_view text = path.view();
  const std::size_t name_start = text.find_last_of("\\/:") + 1;  // npos + 1 is 0
  const std::size_t dot = text.rfind('.');
  const std::size_t stem_end =
      dot != std::string_view::npos && dot >= name_start ? dot : text.size();
  return text.substr(0, stem_end) + base::ShortString<4>(".DAT");
}

void WriteDatDescription(const SoundFileRecord& record, DescriptionRecord description) {
  runtime::TextFile file;
  runtime::GuardedAssignText(file, DatName(record.Path));
  runtime::GuardedRewriteText(file);
  CueTimesToDescription(record, description);
  runtime::GuardedWriteLine(file, "Lit=");
  ForEachDatField(description, [&](std::string_view name, const auto& field, bool written) {
    if (!written) return;
    base::String255 line(name);
    line += '=';
    line += base::String255(field);  // the cue times as the description's texts
    runtime::GuardedWriteLine(file, line);
  });
  runtime::GuardedCloseText(file);
  const std::uint16_t code = runtime::GuardedIoResult();
  if (code != 0) runtime::ErrorBoxHook(static_cast<std::int16_t>(code), "", "");
}

void ReadDatDescription(SoundFileRecord& record, DescriptionRecord& description) {
  const base::String255 name = DatName(record.Path);
  // The description is only ever read here, so read access is enough.
  runtime::EnterFileGuard();
  const bool exists = riff::FileReadable(name);
  runtime::LeaveFileGuard();
  if (!exists) {
    description.icmt = "Nie ma opisu";
    return;
  }
  runtime::TextFile file;
  runtime::GuardedAssignText(file, name);
  runtime::GuardedResetText(file);
  base::String255 line;
  base::String255 key;
  base::String255 value;
  std::array<base::String255, kCueTimeCount> hours_times;  // too long for their fields
  while (!runtime::GuardedEofText(file)) {
    runtime::IdleHook();
    runtime::GuardedReadLine(file, line);
    if (!SplitDatLine(line, key, value)) continue;
    const std::size_t cue = CueIndexOf(description, StoreDatValue(description, key, value));
    if (cue < kCueTimeCount) hours_times[cue] = IsHoursTimeText(value.view()) ? value : "";
  }
  runtime::GuardedCloseText(file);
  runtime::LastFileError = runtime::GuardedIoResult();
  DescriptionToCueTimes(description, record);
  for (std::size_t i = 0; i < kCueTimeCount; ++i)
    if (!hours_times[i].empty())
      TextToCueTime(hours_times[i], record.CueTimes[i], kHoursTimeFormat);
}

void CompleteWithDat(const SoundFileRecord& record) {
  WriteDatDescription(record, riff::CurrentDescription);
}

namespace {

// Two places: a "0" before a single character, at most two kept.
std::string TwoDigits(std::int32_t value) {
  const std::string text = base::NumberText(value);
  return (text.size() == 1 ? "0" + text : text).substr(0, 2);
}

std::string ThreeDigits(std::int32_t value) {
  const std::string text = base::NumberText(value);
  return (text.size() < 3 ? std::string(3 - text.size(), '0') + text : text).substr(0, 3);
}

}  // namespace

void CueTimeToText(std::int32_t value, base::String255& text, std::uint8_t format) {
  text.clear();
  if (format < 1 || format > 6 || (format == 4 && value == kCueTimeNotSet)) return;
  std::int32_t hours = 0;
  std::int32_t minutes = 0;
  std::int32_t seconds = 0;
  std::int32_t millis = 0;
  if (format == 4 || format == 6) {
    // The cue times' text has no hours: it counts the minutes, as far as two digits go,
    // rather than drop the hours and tell a wrong time.
    hours = format == 6 ? value / 3600000 : 0;
    minutes = (value - hours * 3600000) / 60000;
    if (format == 4 && minutes > kLongestCueMinutes) return;
    seconds = (value - hours * 3600000 - minutes * 60000) / 1000;
    millis = value - hours * 3600000 - minutes * 60000 - seconds * 1000;
  } else {
    hours = value / 3600;
    minutes = value % 3600 / 60;
    seconds = value % 60;
  }
  std::string hh = base::NumberText(hours, 2).substr(0, 2);
  const std::string mm = TwoDigits(minutes);
  const std::string ss = TwoDigits(seconds);
  const std::string fff = ThreeDigits(millis);
  std::string result;
  switch (format) {
    case 1:
      result = hh + ":" + mm + ":" + ss;
      break;
    case 2:
      result = hh + ":" + mm;
      break;
    case 3:
      result = mm + ":" + ss;
      break;
    case 4:
      result = mm + ":" + ss + "." + fff;
      break;
    case 5:
      result = hh + ":" + mm + "." + ss;
      break;
    default:
      hh = base::NumberText(hours);
      if (hh.size() == 1) hh = "0" + hh;
      result = hh + ":" + mm + ":" + ss + "." + fff;
  }
  text = result;
}

namespace {

// The parts of a time text; positions as in the text, counted from 0.
struct TimeTexts {
  std::string_view hours = "00";
  std::string_view minutes = "00";
  std::string_view seconds = "00";
  std::string_view millis = "000";
};

std::string_view Part(std::string_view text, std::size_t from, std::size_t count) {
  if (from >= text.size()) return {};
  return text.substr(from, count);
}

TimeTexts SplitTimeText(std::string_view t, std::uint8_t format) {
  TimeTexts parts;
  switch (format) {
    case 1:
    case 5:  // hh:mm:ss and hh:mm.ss differ only in a separator, which is not read
      parts = {Part(t, 0, 2), Part(t, 3, 2), Part(t, 6, 2)};
      break;
    case 2:
      parts = {Part(t, 0, 2), Part(t, 3, 2)};
      break;
    case 3:
      parts = {"00", Part(t, 0, 2), Part(t, 3, 2)};
      break;
    case 6:
      parts = {Part(t, 0, 2), Part(t, 3, 2), Part(t, 6, 2), Part(t, 9, 255)};
      break;
    default:  // 4: "mm:ss.fff", "m:ss.fff" or ":ss.fff"; the separator before fff is not read
      if (Part(t, 0, 1) == ":")
        parts = {"00", "00", Part(t, 1, 2), Part(t, 4, 255)};
      else if (Part(t, 1, 1) == ":")
        parts = {"00", Part(t, 0, 1), Part(t, 2, 2), Part(t, 5, 255)};
      else
        parts = {"00", Part(t, 0, 2), Part(t, 3, 2), Part(t, 6, 255)};
  }
  return parts;
}

std::int32_t PartValue(std::string_view text) {
  std::int32_t value = 0;
  runtime::DecimalValue(text, value);  // not a number: 0
  return value;
}

}  // namespace

void TextToCueTime(const base::String255& text, std::int32_t& value, std::uint8_t format) {
  value = kCueTimeNotSet;
  if (text.empty() || format < 1 || format > 6) return;
  // Not a time at all (no separator after the first part, or not one digit): not set,
  // rather than a time of 0 made of parts that are not numbers.
  const std::string_view t = text.view();
  if (t.substr(0, 3).find(':') == std::string_view::npos ||
      t.find_first_of("0123456789") == std::string_view::npos)
    return;
  const TimeTexts parts = SplitTimeText(t, format);
  const bool in_millis = format == 4 || format == 6;
  std::string millis_text(parts.millis);
  if (millis_text.size() < 3) millis_text.append(3 - millis_text.size(), '0');  // ".5" is 500
  std::int32_t millis = 0;
  // Unreadable milliseconds make the whole text invalid rather than a wrong time.
  if (in_millis && !runtime::DecimalValue(millis_text, millis)) return;
  const std::int32_t hours = PartValue(parts.hours);
  const std::int32_t minutes = PartValue(parts.minutes);
  const std::int32_t seconds = PartValue(parts.seconds);
  const std::int32_t most_minutes = format == 4 ? kLongestCueMinutes : 59;
  if (hours < 0 || hours > 24 || minutes < 0 || minutes > most_minutes || seconds < 0 ||
      seconds > 59 || millis < 0 || millis > 999)
    return;
  const std::int32_t whole_seconds = hours * 3600 + minutes * 60 + seconds;
  value = in_millis ? whole_seconds * 1000 + millis : whole_seconds;
}

void CueTimesToDescription(const SoundFileRecord& record, DescriptionRecord& description) {
  base::String255 text;
  for (std::size_t i = 0; i < kCueTimeCount; ++i) {
    CueTimeToText(record.CueTimes[i], text, kDescriptionTimeFormat);
    description.*kCueFields[i] = text;
  }
}

void DescriptionToCueTimes(const DescriptionRecord& description, SoundFileRecord& record) {
  for (std::size_t i = 0; i < kCueTimeCount; ++i)
    TextToCueTime(description.*kCueFields[i], record.CueTimes[i], kDescriptionTimeFormat);
}

}  // namespace soundfile
