#include "driver/settings.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/text.h"
#include "driver/ini.h"
#include "riff/file_names.h"
#include "runtime/decimal.h"
#include "runtime/startup_directory.h"

namespace driver {

SettingsRecord Settings;

namespace {

constexpr const char* kSection = "Konwersje";

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// A directory written with "/", as on the host, in the DOS form that the program shows
// and builds its file names on: backslashes, no empty or trailing separator, and a
// path from the root on the start-up directory's drive. A value without "/" is
// already in that form, as written.
void ToDosForm(base::String255& value) {
  std::string_view rest = value.view();
  if (rest.find('/') == std::string_view::npos) return;
  std::string form;
  if (rest.size() >= 2 && rest[1] == ':') {
    form = rest.substr(0, 2);
    rest.remove_prefix(2);
  } else if (!rest.empty() && IsSeparator(rest[0])) {
    form = runtime::StartupDirectory.view().substr(0, 2);
  }
  if (!rest.empty() && IsSeparator(rest[0])) form += '\\';
  bool first = true;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find_first_of("\\/"), rest.size());
    if (end > 0) {
      if (!first) form += '\\';
      form += rest.substr(0, end);
      first = false;
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  value = form;
}

void ReadDirectory(const char* key, base::String255& directory) {
  base::String255 value;
  ReadIniValue(IniFileName, kSection, key, value);
  if (value.empty()) return;
  base::UpperCaseText(value);
  ToDosForm(value);
  if (riff::DirectoryExists(value) && value != "PROGRAM")
    directory = value;
  else
    directory = runtime::StartupDirectory;
}

// Only the integer 1 turns a flag on; text and every other number turn it off.
bool ReadsAsOne(const base::String255& value) {
  std::int32_t number = 0;
  return runtime::DecimalValue(value.view(), number) && number == 1;
}

void ReadFlag(const char* key, bool& flag) {
  base::String255 value;
  ReadIniValue(IniFileName, kSection, key, value);
  if (!value.empty()) flag = ReadsAsOne(value);
}

}  // namespace

void ReadSettings() {
  Settings.WavDirectory = runtime::StartupDirectory;
  Settings.Mp2Directory = runtime::StartupDirectory;
  Settings.DeleteWav = false;
  Settings.SkipSummary = false;
  Settings.KeepSourceDescription = false;
  Settings.MeasureLoudness = false;

  IniFileName = "ORVAKONW.INI";
  if (!CheckIniFile(IniFileName, "ORVAKONWERTER")) return;

  ReadDirectory("KatZbWAV", Settings.WavDirectory);
  ReadDirectory("KatZbMPG", Settings.Mp2Directory);
  ReadFlag("CzyKasowanieWAV", Settings.DeleteWav);
  ReadFlag("CzyOpusc", Settings.SkipSummary);
  ReadFlag("CzyOpisZrodla", Settings.KeepSourceDescription);
  ReadFlag("CzyPomiarGlosnosci", Settings.MeasureLoudness);
}

}  // namespace driver
