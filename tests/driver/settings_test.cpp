/*
 * Checks how ReadSettings turns the converter's INI file into driver::Settings. Each test writes
 * an INI file on the fake machine, runs ReadSettings and compares the global settings with the
 * expected ones. The settings, the INI file name and the start-up directory are globals that
 * outlive a test, so the fixture sets the start-up directory itself and the tests about defaults
 * first fill the settings with other values. A directory that is missing or unusable falls back to
 * the start-up directory, and a flag falls back to off.
 */
#include "driver/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/ini.h"
#include "driver/ini_test_support.h"
#include "runtime/startup_directory.h"

namespace {

using driver_test::IniText;

// The last two flags default to off, so tests that do not concern them can give four values and
// still have them checked.
struct Expected {
  const char* wav;
  const char* mp2;
  bool delete_wav;
  bool skip_summary;
  bool keep_description = false;
  bool measure_loudness = false;
};

class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    fake.dos().AddDirectory("C:\\RADIO");
    fake.dos().AddDirectory("C:\\AUDIO");
    fake.dos().AddDirectory("C:\\RADIO\\WAV");
    // The current directory matches the start-up directory, so the plain name ORVAKONW.INI leads
    // to the file that ReadWith writes.
    ASSERT_EQ(fake.dos().ChangeDirectory("C:\\RADIO"), 0);
    // ReadSettings takes its default directory from this global, which has to be filled before the
    // call.
    runtime::StartupDirectory = "C:\\RADIO";
  }
  // Runs ReadSettings on an INI that names the converter, followed by the lines.
  void ReadWith(std::initializer_list<std::string_view> konwersje) {
    // "[Konwersje]" comes last, so the caller's lines belong to it until one of them opens another
    // section.
    std::string text = IniText({"[Nazwa programu]", "Nazwa=ORVAKONWERTER", "[Konwersje]"});
    text += IniText(konwersje);
    fake.dos().AddFile("C:\\RADIO\\ORVAKONW.INI", text);
    driver::ReadSettings();
  }
  void ExpectSettings(const Expected& expected) {
    EXPECT_EQ(driver::Settings.WavDirectory.view(), expected.wav);
    EXPECT_EQ(driver::Settings.Mp2Directory.view(), expected.mp2);
    EXPECT_EQ(driver::Settings.DeleteWav, expected.delete_wav);
    EXPECT_EQ(driver::Settings.SkipSummary, expected.skip_summary);
    EXPECT_EQ(driver::Settings.KeepSourceDescription, expected.keep_description);
    EXPECT_EQ(driver::Settings.MeasureLoudness, expected.measure_loudness);
    // Looking for the configured directories must not leave the program in one of them.
    EXPECT_EQ(fake.dos().CurrentDirectory(), "C:\\RADIO");
  }
  fakes::FakeMachine fake;
};

// A value is upper-cased and loses a trailing separator. One written with slashes is also put in
// DOS form: "//radio\/wav" becomes "C:\RADIO\WAV", with the start-up drive added. One written with
// backslashes alone gets no drive, and a relative one stays relative.
TEST_F(SettingsTest, DirectoriesFromTheIni) {
  struct Row {
    const char* name;
    std::string_view line;
    const char* wav;
  };
  const Row rows[] = {
      {"existing, upper-cased", "katzbwav = c:\\audio  ", "C:\\AUDIO"},
      {"missing directory", "KatZbWAV=C:\\BRAK", "C:\\RADIO"},
      {"PROGRAM", "KatZbWAV=PROGRAM", "C:\\RADIO"},
      {"program in lower case", "KatZbWAV=program", "C:\\RADIO"},
      {"root", "KatZbWAV=C:\\", "C:"},
      // Written as on the host: in the DOS form, the drive the start-up directory's.
      {"slashes", "KatZbWAV=/radio/wav", "C:\\RADIO\\WAV"},
      {"slashes with a drive, a trailing one", "KatZbWAV=c:/radio/wav/", "C:\\RADIO\\WAV"},
      {"slashes doubled and mixed", "KatZbWAV=//radio\\/wav", "C:\\RADIO\\WAV"},
      {"a slash alone: the root", "KatZbWAV=/", "C:"},
      {"relative with a slash", "KatZbWAV=wav/", "WAV"},
      {"backslashes stay as written", "KatZbWAV=\\radio\\wav", "\\RADIO\\WAV"},
      {"relative three letters", "KatZbWAV=wav", "WAV"},
      {"empty value keeps the default", "KatZbWAV=", "C:\\RADIO"},
      {"unknown drive", "KatZbWAV=Q:\\AUDIO", "C:\\RADIO"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The MPG line is the same in each row, so a refused WAV directory must leave the other
    // directory alone.
    ReadWith({row.line, "KatZbMPG=c:\\audio"});
    ExpectSettings({row.wav, "C:\\AUDIO", false, false});
  }
}

// The value is read as a whole number, so " 1", "01" and "+1" are on, while "1x" and "1.0" are
// off. "65537" is 65536 + 1 and would become 1 if cut to 16 bits; it must stay off.
TEST_F(SettingsTest, FlagsAreOnOnlyForTheNumberOne) {
  struct Row {
    const char* value;
    bool on;
  };
  const Row rows[] = {
      {"1", true},   {" 1", true},  {"01", true},   {"0", false},     {"TAK", false}, {"2", false},
      {"1x", false}, {"-1", false}, {"1.0", false}, {"65537", false}, {"\t1", false}, {"+1", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    const std::string value(row.value);
    // ReadWith takes string views, so the joined lines are kept in named strings that outlive the
    // call.
    const std::string delete_line = "CzyKasowanieWAV=" + value;
    // The blank before "=" checks that the key is trimmed before it is matched.
    const std::string skip_line = "CzyOpusc =" + value;
    ReadWith({delete_line, skip_line});
    ExpectSettings({"C:\\RADIO", "C:\\RADIO", row.on, row.on});
  }
}

// The two keys beyond the design: each on only for 1 and only by its own line.
TEST_F(SettingsTest, SourceDescriptionAndLoudnessKeys) {
  struct Row {
    const char* name;
    // An initializer_list only refers to its elements. Written directly in the braces of rows,
    // they live as long as rows does; a list copied in from elsewhere could be left dangling.
    std::initializer_list<std::string_view> lines;
    bool keep_description;
    bool measure_loudness;
  };
  const Row rows[] = {
      {"neither line", {"CzyOpusc=1"}, false, false},
      {"description only", {"CzyOpisZrodla=1"}, true, false},
      {"loudness only, any letter case", {"czypomiarglosnosci = 1"}, false, true},
      {"both", {"CzyOpisZrodla=1", "CzyPomiarGlosnosci=1"}, true, true},
      {"TAK and 2 are off", {"CzyOpisZrodla=TAK", "CzyPomiarGlosnosci=2"}, false, false},
      {"the later line wins", {"CzyOpisZrodla=1", "CzyOpisZrodla=0"}, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ReadWith(row.lines);
    EXPECT_EQ(driver::Settings.KeepSourceDescription, row.keep_description);
    EXPECT_EQ(driver::Settings.MeasureLoudness, row.measure_loudness);
  }
  // Both flags are switched on first, so finding them off afterwards proves a reset.
  driver::Settings.KeepSourceDescription = driver::Settings.MeasureLoudness = true;
  fake.dos().Delete("C:\\RADIO\\ORVAKONW.INI");
  driver::ReadSettings();  // no INI: every flag back to off
  ExpectSettings({"C:\\RADIO", "C:\\RADIO", false, false});
}

// "[Inne]" ends the section, so the delete flag and the MPG directory after it are ignored, while
// the second CzyOpusc replaces the first.
TEST_F(SettingsTest, LaterKeyWinsAndOtherSectionsDoNotCount) {
  ReadWith({"CzyOpusc=0", "CzyOpusc=1", "[Inne]", "CzyKasowanieWAV=1", "KatZbMPG=C:\\AUDIO"});
  ExpectSettings({"C:\\RADIO", "C:\\RADIO", false, true});
}

TEST_F(SettingsTest, RefusedIniLeavesTheDefaults) {
  // These keys would change both directories and a flag, so any use of a refused file would show.
  const std::string keys =
      IniText({"[Konwersje]", "KatZbWAV=C:\\AUDIO", "KatZbMPG=C:\\AUDIO", "CzyKasowanieWAV=1"});
  struct Row {
    const char* name;
    std::string text;  // empty: no file
  };
  // The row without a file must come first: the rows share one machine, and the later ones leave
  // an ORVAKONW.INI behind.
  const Row rows[] = {
      {"no INI file", ""},
      {"INI of another program", IniText({"[Nazwa programu]", "Nazwa=INNY"}) + keys},
      {"INI without a name", keys},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.text.empty()) fake.dos().AddFile("C:\\RADIO\\ORVAKONW.INI", row.text);
    // None of these values is a default, so ReadSettings has to overwrite them even when it
    // refuses the file.
    driver::Settings = {"X", "Y", true, true};
    driver::ReadSettings();
    ExpectSettings({"C:\\RADIO", "C:\\RADIO", false, false});
    EXPECT_EQ(driver::IniFileName.view(), "ORVAKONW.INI");
  }
}

// The two files switch on different flags, so the flags show which file was read: the delete flag
// for X.INI, the summary flag for ORVAKONW.INI.
TEST_F(SettingsTest, ParameterNamesTheIniFile) {
  fake.dos().AddFile("C:\\RADIO\\X.INI", IniText({"[Nazwa programu]", "Nazwa=orvakonwerter",
                                                  "[Konwersje]", "CzyKasowanieWAV=1"}));
  fake.dos().params = {"X.INI"};
  ReadWith({"CzyOpusc=1"});
  EXPECT_EQ(driver::IniFileName.view(), "X.INI");
  ExpectSettings({"C:\\RADIO", "C:\\RADIO", true, false});

  // Three characters are too few for a file name, so the default name must return although the
  // previous call left "X.INI" in IniFileName.
  fake.dos().params = {"A.I"};
  driver::ReadSettings();
  EXPECT_EQ(driver::IniFileName.view(), "ORVAKONW.INI");
  // The delete flag set by X.INI must be off again: a second read starts from the defaults and
  // does not add to the first.
  ExpectSettings({"C:\\RADIO", "C:\\RADIO", false, true});
}

}  // namespace
