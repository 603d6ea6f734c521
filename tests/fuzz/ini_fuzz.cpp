// The INI file: the settings read from any INI text are sound (each directory is the
// start-up directory or one that exists, the current directory is left as it was),
// values come out trimmed, and the in-memory DOS and the Linux DOS read the same.
//
// Input: the INI text, then optionally "@@@@" section "@@@@" key for one more lookup.
#include "driver/ini.h"
#include "driver/settings.h"
#include "fuzz_machine.h"
#include "fuzz_target.h"
#include "riff/file_names.h"
#include "runtime/startup_directory.h"

namespace {

using fuzz::Expect;

bool Trimmed(const base::String255& value) {
  return value.empty() || (value[0] != ' ' && value[value.size() - 1] != ' ');
}

bool UpperCase(const base::String255& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] >= 'a' && text[i] <= 'z') return false;
  return true;
}

void CheckDirectory(const base::String255& directory) {
  if (directory == runtime::StartupDirectory.view()) return;
  base::String255 copy = directory;
  Expect(riff::DirectoryExists(copy),
         "a directory setting that does not exist: " + directory.str());
}

void CheckLines(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const base::String255 line(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    const base::String255 key = driver::IniKeyOfLine(line);
    const base::String255 value = driver::IniValueOfLine(line);
    Expect(Trimmed(key) && Trimmed(value) && UpperCase(key), "a key or value not trimmed");
    if (key.empty() && value.empty()) continue;
    Expect(line.view().find('=') != std::string_view::npos && line[0] != ';',
           "a key or value from a line that has none");
  }
}

}  // namespace

ZARYSEK_FUZZ_TARGET(ini) {
  const std::vector<std::string> parts = fuzz::SplitParts(input, 3);
  CheckLines(parts[0]);
  fuzz::OnBothMachines({"C:\\RADIO", "C:\\WAV", "C:\\MP2"}, {{"C:\\RADIO\\ORVAKONW.INI", parts[0]}},
                       true, [&](fuzz::FuzzMachine&) {
                         host::dos().ChangeDirectory("C:\\RADIO");
                         runtime::StartupDirectory = "C:\\RADIO";
                         driver::ReadSettings();
                         const driver::SettingsRecord& s = driver::Settings;
                         Expect(host::dos().CurrentDirectory() == "C:\\RADIO",
                                "the settings left another directory");
                         CheckDirectory(s.WavDirectory);
                         CheckDirectory(s.Mp2Directory);
                         base::String255 value;
                         driver::ReadIniValue(driver::IniFileName, parts[1], parts[2], value);
                         Expect(Trimmed(value), "an INI value not trimmed");
                         return s.WavDirectory.str() + "\n" + s.Mp2Directory.str() + "\n" +
                                std::to_string(s.DeleteWav) + std::to_string(s.SkipSummary) + "\n" +
                                value.str();
                       });
}
