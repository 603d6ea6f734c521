/*
 * Checks how INI text is split into keys and values, how a value is looked up within a section,
 * and how a configuration file is accepted as the converter's own. The tests build up in that
 * order: single lines, then whole files, then the check that shows a dialog on refusal. The driver
 * functions are not handed a machine, so a FakeMachine must exist before they are called. Its file
 * system supplies the INI files, and its console log and handle count show what the calls left
 * behind.
 */
#include "driver/ini.h"

#include <gtest/gtest.h>

#include <string>

#include "base/mazovia.h"
#include "driver/ini_test_support.h"
#include "runtime/file_layer.h"

namespace {

using driver_test::ConsoleShows;
using driver_test::IniText;

// Only blanks are trimmed, not tabs, and only the key is upper-cased, leaving Polish letters as
// they are. The split is at the first "=": "Klucz=a=b" gives KLUCZ and "a=b". A line without "="
// and a line starting with ";" give two empty parts.
TEST(IniLine, KeyAndValueParts) {
  struct Row {
    const char* name;
    std::string line;
    std::string key;
    std::string value;
  };
  const Row rows[] = {
      {"blanks around both", "  katzbwav = c:\\audio  ", "KATZBWAV", "c:\\audio"},
      {"value keeps its case", "Nazwa=OrvaKonwerter", "NAZWA", "OrvaKonwerter"},
      {"first = splits", "Klucz=a=b", "KLUCZ", "a=b"},
      {"comment", ";KatZbWAV=C:\\X", "", ""},
      {"no =", "KatZbWAV C:\\X", "", ""},
      {"empty line", "", "", ""},
      {"empty key", "=1", "", "1"},
      {"empty value", "CzyOpusc=", "CZYOPUSC", ""},
      {"tab is not trimmed", "\tKlucz\t=\t1\t", "\tKLUCZ\t", "\t1\t"},
      // A blank before ";" makes it an ordinary key line.
      {"blank before ;", " ;Klucz=1", ";KLUCZ", "1"},
      {"Polish letters keep their case", std::string(base::Mz("ścieżka=Łódź")),
       std::string(base::Mz("śCIEżKA")), std::string(base::Mz("Łódź"))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(driver::IniKeyOfLine(row.line).view(), row.key);
    EXPECT_EQ(driver::IniValueOfLine(row.line).view(), row.value);
  }
}

// Within one section the last matching key counts, but across repeated sections the first one that
// yields a non-empty value ends the search. So A then B in one section gives B, while A and B in
// two sections give A.
TEST(IniReader, FindsTheKeyOfTheSection) {
  struct Row {
    const char* name;
    std::string text;
    std::string expected;  // value of "KatZbWAV" in "Konwersje"
  };
  // In the long-line row "KatZbWAV=" takes 9 of the 255 characters kept, so 246 of the 300 x's
  // remain.
  const Row rows[] = {
      {"plain", IniText({"[Konwersje]", "KatZbWAV=C:\\WAV"}), "C:\\WAV"},
      {"header in any case", IniText({"[konwersje]", "katzbwav = c:\\audio  "}), "c:\\audio"},
      {"blank before the header", IniText({" [Konwersje]", "KatZbWAV=C:\\WAV"}), ""},
      {"blank after the header", IniText({"[Konwersje] ", "KatZbWAV=C:\\WAV"}), ""},
      {"comment sets nothing", IniText({"[Konwersje]", ";KatZbWAV=C:\\WAV"}), ""},
      {"other section only", IniText({"[Inne]", "KatZbWAV=C:\\WAV"}), ""},
      {"last key wins", IniText({"[Konwersje]", "KatZbWAV=A", "x", "KATZBWAV=B"}), "B"},
      {"empty line does not end the section", IniText({"[Konwersje]", "", "KatZbWAV=A"}), "A"},
      {"next header ends the section", IniText({"[Konwersje]", "[Inne]", "KatZbWAV=A"}), ""},
      {"any [ ends the section", IniText({"[Konwersje]", "[", "KatZbWAV=A"}), ""},
      {"second header of the section",
       IniText({"[Konwersje]", "A=1", "[Inne]", "B=2", "[Konwersje]", "KatZbWAV=C"}), "C"},
      // The line that ends a section is consumed, so a header right there is not seen.
      {"second header right after the first section",
       IniText({"[Konwersje]", "A=1", "[Konwersje]", "KatZbWAV=C"}), ""},
      {"first section's value wins over the second",
       IniText({"[Konwersje]", "KatZbWAV=A", "[Inne]", "[Konwersje]", "KatZbWAV=B"}), "A"},
      {"empty last value scans on",
       IniText({"[Konwersje]", "KatZbWAV=", "[Inne]", "[Konwersje]", "KatZbWAV=B"}), "B"},
      {"LF line ends", "[Konwersje]\nKatZbWAV=A\n", "A"},
      {"no line end at the end", "[Konwersje]\r\nKatZbWAV=A", "A"},
      {"Ctrl-Z ends the file", "[Konwersje]\r\n\x1AKatZbWAV=A\r\n", ""},
      {"long line cut to 255", IniText({"[Konwersje]", "KatZbWAV=" + std::string(300, 'x')}),
       std::string(255 - 9, 'x')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new machine for each row keeps one row's file and open handles out of the next.
    fakes::FakeMachine fake;
    fake.dos().AddFile("C:\\ORVAKONW.INI", row.text);
    // Starting from a non-empty value makes the rows that expect "" prove that the reader clears
    // its output.
    base::String255 value = "previous";
    driver::ReadIniValue("ORVAKONW.INI", "Konwersje", "KatZbWAV", value);
    EXPECT_EQ(value.view(), row.expected);
    EXPECT_EQ(runtime::IoResult(), 0);
    // The handle must be closed however the search ends, whether at a found value, at Ctrl-Z or at
    // the end of the file.
    EXPECT_EQ(fake.dos().OpenHandles(), 0);
  }
}

// Settings are optional, so a failed lookup looks the same to the caller as an absent key: an
// empty value, no pending I/O error and no dialog. Telling the operator about a missing file is
// left to CheckIniFile.
TEST(IniReader, MissingOrUnreadableFileGivesEmptyValueSilently) {
  fakes::FakeMachine fake;
  base::String255 value = "previous";
  driver::ReadIniValue("C:\\NONE\\X.INI", "Konwersje", "KatZbWAV", value);
  EXPECT_TRUE(value.empty());
  fake.dos().AddFile("C:\\X.INI", IniText({"[Konwersje]", "KatZbWAV=A"}));
  // The file exists this time and does hold the key, so the empty result has to come from the
  // failing read.
  fake.dos().FailCall(fakes::FakeDos::Call::kRead, 1, 5);
  driver::ReadIniValue("C:\\X.INI", "Konwersje", "KatZbWAV", value);
  EXPECT_TRUE(value.empty());
  EXPECT_EQ(runtime::IoResult(), 0);
  EXPECT_TRUE(fake.console().log.empty());
  EXPECT_EQ(fake.dos().OpenHandles(), 0);
}

// Googletest builds a new fixture for each test, so machine and name start afresh there, but rows
// looped over inside one test share both.
class CheckIniFileTest : public testing::Test {
 protected:
  bool Check() { return driver::CheckIniFile(name, "ORVAKONWERTER"); }
  fakes::FakeMachine fake;
  // Both input and output: CheckIniFile starts from this default and leaves in it the name of the
  // file it used.
  base::String255 name = "ORVAKONW.INI";
};

// A file belongs to the converter when "Nazwa" in "[Nazwa programu]" equals the program name in
// any letter case. The same key in another section does not count.
TEST_F(CheckIniFileTest, AcceptsOnlyTheConverterOwnFile) {
  struct Row {
    const char* name;
    std::string text;
    bool read_only;
    bool accepted;
    // The name found is shown upper-cased, so "Inny" appears as "INNY"; without a name nothing
    // follows the colon.
    const char* shown;  // the second dialog line, when refused
  };
  const Row rows[] = {
      {"own file", IniText({"[Nazwa programu]", "Nazwa=ORVAKONWERTER"}), false, true, ""},
      {"name in lower case", IniText({"[nazwa programu]", "nazwa = orvakonwerter"}), false, true,
       ""},
      // The file is only read, so read-only is fine.
      {"read-only file", IniText({"[Nazwa programu]", "Nazwa=ORVAKONWERTER"}), true, true, ""},
      {"other program", IniText({"[Nazwa programu]", "Nazwa=Inny"}), false, false,
       "[Nazwa programu]: INNY"},
      {"no name", IniText({"[Nazwa programu]", "Wersja=1"}), false, false, "[Nazwa programu]: "},
      {"name in another section", IniText({"[Konwersje]", "Nazwa=ORVAKONWERTER"}), false, false,
       "[Nazwa programu]: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one console, so a dialog left in the log by an earlier row would count for a
    // later one.
    fake.console().log.clear();
    fake.dos().AddFile("C:\\ORVAKONW.INI", row.text);
    // Set for each row, also to false, so that no row depends on the mark left by the one before.
    fake.dos().SetReadOnly("C:\\ORVAKONW.INI", row.read_only);
    EXPECT_EQ(Check(), row.accepted);
    EXPECT_EQ(name.view(), "ORVAKONW.INI");
    EXPECT_EQ(ConsoleShows(fake.console(), base::Mz("Niewłaściwy zbiór konfiguracyjny")),
              !row.accepted);
    if (!row.accepted) {
      EXPECT_TRUE(ConsoleShows(fake.console(), row.shown));
    }
    // The file is present in each row, so a refusal must not be reported as a missing file.
    EXPECT_FALSE(ConsoleShows(fake.console(), "Nie odnaleziono"));
  }
}

TEST_F(CheckIniFileTest, MissingFileIsReportedWithItsName) {
  EXPECT_FALSE(Check());
  EXPECT_TRUE(ConsoleShows(fake.console(), "Nie odnaleziono zbioru konfiguracyjnego"));
  EXPECT_TRUE(ConsoleShows(fake.console(), "ORVAKONW.INI"));
  EXPECT_FALSE(ConsoleShows(fake.console(), base::Mz("Niewłaściwy")));
}

// The limit lies between "B.IN" with four characters, which is ignored, and "X.INI" with five,
// which replaces the default name.
TEST_F(CheckIniFileTest, ParameterOfFiveOrMoreCharactersNamesTheFile) {
  struct Row {
    const char* parameter;
    const char* used;
  };
  const Row rows[] = {
      {"X.INI", "X.INI"},       {"A.I", "ORVAKONW.INI"},
      {"B.IN", "ORVAKONW.INI"},  // four characters: not a name, though such a file exists
      {"", "ORVAKONW.INI"},     {"C:\\KONF\\INNY.INI", "C:\\KONF\\INNY.INI"},
  };
  // The default file is refused and the other files are accepted, so the result of Check tells
  // which file was really read.
  fake.dos().AddFile("C:\\ORVAKONW.INI", "");  // not the converter's: refused if used
  fake.dos().AddFile("C:\\X.INI", IniText({"[Nazwa programu]", "Nazwa=ORVAKONWERTER"}));
  fake.dos().AddFile("C:\\B.IN", IniText({"[Nazwa programu]", "Nazwa=ORVAKONWERTER"}));
  fake.dos().AddFile("C:\\KONF\\INNY.INI", IniText({"[Nazwa programu]", "Nazwa=ORVAKONWERTER"}));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.parameter);
    // The second parameter must never be taken, not even when the first is empty.
    fake.dos().params = {row.parameter, "SECOND.INI"};
    // Check may have overwritten the name in the previous row, and a leftover "X.INI" would then
    // serve as the default.
    name = "ORVAKONW.INI";
    // The string_view makes this a comparison of text; two plain char pointers would be compared
    // by address.
    EXPECT_EQ(Check(), std::string_view(row.used) != "ORVAKONW.INI");
    EXPECT_EQ(name.view(), row.used);
  }
}

// A valid default file is present, yet a missing file named by the parameter is an error: there is
// no falling back to the default.
TEST_F(CheckIniFileTest, MissingParameterFileIsReportedUnderThatName) {
  fake.dos().AddFile("C:\\ORVAKONW.INI", IniText({"[Nazwa programu]", "Nazwa=ORVAKONWERTER"}));
  fake.dos().params = {"BRAK.INI"};
  EXPECT_FALSE(Check());
  EXPECT_EQ(name.view(), "BRAK.INI");
  EXPECT_TRUE(ConsoleShows(fake.console(), "BRAK.INI"));
}

}  // namespace
