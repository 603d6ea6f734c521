// Runs the built program headless in a temporary drive C and checks what it reports.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exit_code = -1;
  std::string output;  // standard output and standard error, UTF-8
};

// A fresh host directory that stands in for drive C for one test.
class Drive {
 public:
  Drive() {
    std::string pattern = (fs::temp_directory_path() / "zarysek-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    root_ = pattern;
  }
  ~Drive() {
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }
  Drive(const Drive&) = delete;
  Drive& operator=(const Drive&) = delete;

  fs::path Directory(const std::string& relative) const {
    fs::create_directories(root_ / relative);
    return root_ / relative;
  }
  void File(const std::string& relative, const std::string& bytes) const {
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }
  const fs::path& root() const { return root_; }

  // Runs zarysek in the host directory `start` (relative to drive C) with the arguments,
  // no operator and no display.
  RunResult Run(const std::string& start, const std::vector<std::string>& args = {}) const {
    const fs::path output_file = root_.parent_path() / (root_.filename().string() + ".out");
    const std::string program = std::string(ZARYSEK_BIN_DIR) + "/zarysek";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || chdir((root_ / start).c_str()) != 0) _exit(125);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      setenv("ZARYSEK_DRIVE_C", root_.c_str(), 1);
      setenv("ZARYSEK_VIDEO", "headless", 1);
      setenv("ZARYSEK_MIRROR", "1", 1);
      unsetenv("ZARYSEK_SCREENSHOTS");
      execv(program.c_str(), argv.data());
      _exit(126);
    }
    RunResult result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
      result.exit_code = WEXITSTATUS(status);
    std::ifstream in(output_file, std::ios::binary);
    result.output.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(output_file);
    return result;
  }

 private:
  fs::path root_;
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
                                   "Katalog zbiorów WAV:   C:/WAV", "Kasowanie zbiorów WAV: TAK"});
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

}  // namespace
