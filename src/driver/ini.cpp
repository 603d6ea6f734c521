/*
 * Looks up one INI value at a time by reading the file from its top, keeping nothing between
 * calls. ReadIniValue finds the header, then ScanSection reads on from the same open file.
 * CheckIniFile settles the file name first and uses that lookup to test the file's identity.
 */
#include "driver/ini.h"

#include "base/mazovia.h"
#include "base/text.h"
#include "host/machine.h"
#include "riff/file_names.h"
#include "runtime/file_layer.h"
#include "ui/message_box.h"

namespace driver {

base::String255 IniFileName;

namespace {

bool IsKeyLine(const base::String255& line) {
  return !line.empty() && line[0] != ';' && line.view().find('=') != std::string_view::npos;
}

bool StartsSection(const base::String255& line) {
  return !line.empty() && line[0] == '[';
}

// Reads the lines of a section whose header has just been read, up to and including
// the line that ends it; the last matching key wins.
void ScanSection(runtime::TextFile& file, const base::String255& key, base::String255& value) {
  base::String255 line;
  while (!runtime::EofText(file)) {
    runtime::ReadLine(file, line);
    // A later match replaces the value even when it is empty: "a=1" followed by "a=" leaves
    // nothing, and ReadIniValue then goes on looking for another section of that name.
    if (IniKeyOfLine(line) == key) value = IniValueOfLine(line);
    if (StartsSection(line)) return;
  }
}

}  // namespace

base::String255 IniKeyOfLine(const base::String255& line) {
  if (!IsKeyLine(line)) return {};
  // Cut at the first "=", so "Path = a=b" gives the key "PATH" and the value "a=b".
  base::String255 key(line.view().substr(0, line.view().find('=')));
  base::TrimSpaces(key);
  base::UpperCaseText(key);
  return key;
}

base::String255 IniValueOfLine(const base::String255& line) {
  if (!IsKeyLine(line)) return {};
  base::String255 value(line.view().substr(line.view().find('=') + 1));
  base::TrimSpaces(value);
  return value;
}

void ReadIniValue(const base::String255& ini_file, const base::String255& section,
                  const base::String255& key, base::String255& value) {
  base::String255 header = "[" + section + "]";
  base::UpperCaseText(header);
  base::String255 wanted = key;
  base::UpperCaseText(wanted);
  value.clear();

  runtime::TextFile file;
  runtime::AssignText(file, ini_file);
  runtime::ResetText(file);
  base::String255 line;
  while (!runtime::EofText(file) && value.empty()) {
    runtime::ReadLine(file, line);
    // Only header candidates are upper-cased here; ScanSection reads its own lines, so values keep
    // their letter case.
    base::UpperCaseText(line);
    if (line == header) ScanSection(file, wanted, value);
  }
  runtime::CloseText(file);
  runtime::IoResult();
}

bool CheckIniFile(base::String255& ini_file, const base::String255& expected_name) {
  base::String255 name = ini_file;
  if (host::dos().ParamCount() >= 1) name = host::dos().ParamStr(1);
  // "X.IN" has 4 characters and is ignored, while "A.INI" with 5 is taken.
  if (name.size() < 5) name = ini_file;
  // Replaced before the checks, so the caller's name has changed even when false is returned.
  ini_file = name;

  if (!riff::FileReadable(ini_file)) {
    ui::ShowInfo(base::Mz("Nie odnaleziono zbioru konfiguracyjnego"), ini_file);
    return false;
  }
  base::String255 found;
  ReadIniValue(ini_file, "Nazwa programu", "Nazwa", found);
  base::UpperCaseText(found);
  base::String255 expected = expected_name;
  base::UpperCaseText(expected);
  if (found != expected) {
    ui::ShowError(base::Mz("Niewłaściwy zbiór konfiguracyjny"), "[Nazwa programu]: " + found);
    return false;
  }
  return true;
}

}  // namespace driver
