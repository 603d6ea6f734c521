#include "driver/settings.h"

#include "base/text.h"
#include "driver/ini.h"
#include "riff/file_names.h"
#include "runtime/decimal.h"
#include "runtime/startup_directory.h"

namespace driver {

SettingsRecord Settings;

namespace {

constexpr const char* kSection = "Konwersje";

void ReadDirectory(const char* key, base::String255& directory) {
  base::String255 value;
  ReadIniValue(IniFileName, kSection, key, value);
  if (value.empty()) return;
  base::UpperCaseText(value);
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
