// Runs the built program headless in a temporary drive C and checks what it reports.
#include <map>
#include <sstream>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;
using e2e::RunResult;

// A drive C whose start-up directory holds the decoder library, so that a run ends
// normally once it has shown what the test looks for.
class Drive : public e2e::Drive {
 public:
  // Runs zarysek in the host directory `start` (relative to drive C) with the arguments,
  // no operator and no display.
  RunResult Run(const std::string& start, const std::vector<std::string>& args = {}) const {
    CopyLibrary(start);
    return e2e::Drive::Run({.start = start, .arguments = args, .mirror = true});
  }
};

std::string Ini(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string OwnIni(const std::vector<std::string>& konwersje) {
  std::vector<std::string> lines{"[Nazwa programu]", "Nazwa=ORVAKONWERTER", "", "[Konwersje]"};
  lines.insert(lines.end(), konwersje.begin(), konwersje.end());
  return Ini(lines);
}

void ExpectShown(const RunResult& run, const std::vector<std::string>& texts) {
  EXPECT_EQ(run.exit_code, 0);
  for (const std::string& text : texts)
    EXPECT_NE(run.output.find(text), std::string::npos) << "missing: " << text << "\nin:\n"
                                                        << run.output;
}

TEST(Startup, SettingsOfTheIniAreInForce) {
  Drive drive;
  drive.Directory("radio");
  drive.Directory("audio/mp2");
  drive.Directory("wav");
  drive.File("radio/ORVAKONW.INI",
             OwnIni({"katzbmpg = c:\\audio\\mp2 ", "KatZbWAV=c:/wav", "CzyKasowanieWAV= 1"}));
  ExpectShown(drive.Run("radio"), {"Katalog zbiorów MP2:   C:\\AUDIO\\MP2",
                                   "Katalog zbiorów WAV:   C:\\WAV", "Kasowanie zbiorów WAV: TAK"});
}

TEST(Startup, ProgramMissingAndAbsentDirectoriesMeanTheStartupDirectory) {
  struct Row {
    const char* name;
    std::vector<std::string> konwersje;
  };
  const Row rows[] = {
      {"PROGRAM", {"KatZbMPG=Program", "KatZbWAV=PROGRAM", "CzyKasowanieWAV=TAK"}},
      {"directories that do not exist", {"KatZbMPG=C:\\BRAK", "KatZbWAV=Q:\\WAV"}},
      {"keys missing", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Drive drive;
    drive.Directory("radio");
    drive.File("radio/ORVAKONW.INI", OwnIni(row.konwersje));
    ExpectShown(drive.Run("radio"),
                {"Katalog zbiorów MP2:   C:\\RADIO", "Katalog zbiorów WAV:   C:\\RADIO",
                 "Kasowanie zbiorów WAV: NIE"});
  }
}

TEST(Startup, RootOfTheDriveIsHeldWithoutBackslash) {
  Drive drive;
  drive.File("ORVAKONW.INI", OwnIni({"KatZbWAV=C:\\"}));
  ExpectShown(drive.Run(""), {"Katalog zbiorów MP2:   C:\n", "Katalog zbiorów WAV:   C:\n"});
}

TEST(Startup, MissingOrForeignIniIsReportedAndDefaultsStay) {
  struct Row {
    const char* name;
    std::string ini;  // empty: no file
    std::vector<std::string> shown;
  };
  const Row rows[] = {
      {"missing", "", {"Nie odnaleziono zbioru konfiguracyjnego", "ORVAKONW.INI"}},
      {"another program",
       Ini({"[Nazwa programu]", "Nazwa=inny", "[Konwersje]", "CzyKasowanieWAV=1"}),
       {"Niewłaściwy zbiór konfiguracyjny", "[Nazwa programu]: INNY"}},
      {"no name",
       Ini({"[Konwersje]", "CzyKasowanieWAV=1"}),
       {"Niewłaściwy zbiór konfiguracyjny", "[Nazwa programu]: "}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Drive drive;
    drive.Directory("radio");
    if (!row.ini.empty()) drive.File("radio/ORVAKONW.INI", row.ini);
    const RunResult run = drive.Run("radio");
    ExpectShown(run, row.shown);
    ExpectShown(run, {"Katalog zbiorów WAV:   C:\\RADIO", "Kasowanie zbiorów WAV: NIE"});
  }
}

TEST(Startup, ParameterOfFiveOrMoreCharactersNamesTheIni) {
  struct Row {
    const char* parameter;
    const char* deletion;  // X.INI asks for deletion, ORVAKONW.INI does not
  };
  const Row rows[] = {
      {"X.INI", "Kasowanie zbiorów WAV: TAK"},
      {"x.ini", "Kasowanie zbiorów WAV: TAK"},
      {"A.I", "Kasowanie zbiorów WAV: NIE"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.parameter);
    Drive drive;
    drive.Directory("radio");
    drive.File("radio/ORVAKONW.INI", OwnIni({"CzyKasowanieWAV=0"}));
    drive.File("radio/X.INI", OwnIni({"CzyKasowanieWAV=1"}));
    ExpectShown(drive.Run("radio", {row.parameter}), {row.deletion});
  }
}

TEST(Startup, ReadOnlyIniIsRead) {
  Drive drive;
  const fs::path radio = drive.Directory("radio");
  drive.File("radio/ORVAKONW.INI", OwnIni({"CzyKasowanieWAV=1"}));
  fs::permissions(radio / "ORVAKONW.INI", fs::perms::owner_read | fs::perms::group_read);
  const RunResult run = drive.Run("radio");
  ExpectShown(run, {"Kasowanie zbiorów WAV: TAK"});
  EXPECT_EQ(run.output.find("Nie odnaleziono"), std::string::npos) << run.output;
}

// Every path under the drive with its size: what a run that touches no file leaves as
// it found it.
std::map<std::string, std::uintmax_t> Tree(const fs::path& root) {
  std::map<std::string, std::uintmax_t> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    tree[entry.path().string()] = entry.is_regular_file() ? entry.file_size() : 0;
  return tree;
}

// --help and --version answer on standard output before anything starts: with a window
// asked for and no display, a start would end in the graphics failure; the INI, the
// library and an MP2 file are there, so a run would write the boot log and convert.
TEST(Startup, HelpAndVersionAnswerAndStartNothing) {
  struct Row {
    const char* option;
    std::vector<std::string> printed;
  };
  const Row rows[] = {
      {"--help",
       {"Usage: zarysek [INI-FILE]",
        "--version",
        "ORVAKONW.INI",
        "[Nazwa programu]",
        "Nazwa=ORVAKONWERTER",
        "[Konwersje]",
        "KatZbMPG=",
        "KatZbWAV=",
        "CzyKasowanieWAV=",
        "CzyOpusc=",
        "PROGRAM",
        "DAZ_ADE2.BIN",
        "ORVABOOT.TXT",
        "ZARYSEK_DRIVE_C",
        "ZARYSEK_DRIVE_<LETTER>",
        "ZARYSEK_VIDEO",
        "ZARYSEK_SCREENSHOTS",
        "ZARYSEK_MIRROR",
        "ZARYSEK_XMS_KB",
        "ZARYSEK_REPORT",
        "ZARYSEK_KEYS",
        "ZARYSEK_SCALE=whole|fill",
        "Closing the window, Ctrl+C (SIGINT), SIGTERM, SIGHUP and SIGQUIT stop the\nwhole run",
        "F11, Alt+Enter",
        "Shift+F11",
        "zarysek(1)"}},
      {"--version", {"zarysek 1.0 (Wersja 1.0 z 2003.05.27)\n"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.option);
    Drive drive;
    drive.Directory("radio/shots");
    drive.File("radio/ORVAKONW.INI", OwnIni({}));
    drive.File("radio/A.MP2", e2e::ReadFile(fs::path(ZARYSEK_FIXTURES) / "MONO32.MP2"));
    drive.CopyLibrary("radio");
    const auto before = Tree(drive.root());
    const RunResult run = drive.e2e::Drive::Run(
        {.start = "radio",
         .arguments = {row.option, "X.INI"},
         .environment = {{"ZARYSEK_VIDEO", "window"},
                         {"DISPLAY", ""},
                         {"WAYLAND_DISPLAY", ""},
                         {"ZARYSEK_SCREENSHOTS", (drive.root() / "radio/shots").string()}},
         .mirror = true,
         .error_apart = true});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.error, "");
    for (const std::string& text : row.printed)
      EXPECT_NE(run.output.find(text), std::string::npos) << "missing: " << text << "\nin:\n"
                                                          << run.output;
    EXPECT_TRUE(run.output.ends_with("\n"));
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
      EXPECT_LE(line.size(), 80u) << "wider than a terminal: " << line;  // ASCII only
    EXPECT_EQ(Tree(drive.root()), before) << "no file made, changed or removed";
  }
  Drive drive;
  const RunResult version = drive.e2e::Drive::Run({.arguments = {"--version"}});
  EXPECT_EQ(version.output, "zarysek 1.0 (Wersja 1.0 z 2003.05.27)\n");
}

// Only the two options are answered: anything else is a parameter as before, and an
// option after the INI's name is only a second parameter.
TEST(Startup, OtherParametersKeepTheirMeaning) {
  struct Row {
    std::vector<std::string> arguments;
    std::vector<std::string> shown;
  };
  const Row rows[] = {
      {{"--helpme"}, {"Nie odnaleziono zbioru konfiguracyjnego", "--helpme"}},
      {{"X.INI", "--help"}, {"Kasowanie zbiorów WAV: TAK"}},
      {{"-h"}, {"Kasowanie zbiorów WAV: NIE"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.front());
    Drive drive;
    drive.Directory("radio");
    drive.File("radio/ORVAKONW.INI", OwnIni({"CzyKasowanieWAV=0"}));
    drive.File("radio/X.INI", OwnIni({"CzyKasowanieWAV=1"}));
    const RunResult run = drive.Run("radio", row.arguments);
    ExpectShown(run, row.shown);
    EXPECT_EQ(run.output.find("Usage"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(drive.root() / "radio/ORVABOOT.TXT")) << "the program ran";
  }
}

}  // namespace
