// The per-file report of the built program (ZARYSEK_REPORT), read back as a script
// would: a line per source with host paths, and standard input left alone on request.
#include <sys/stat.h>

#include "host/file_report.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

using Row = std::vector<std::string>;

// The report's lines after its header, each cut at its tabs, the fields unescaped.
std::vector<Row> ReportRows(const std::string& text, std::string& header) {
  std::vector<Row> rows;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at);
    if (at == 0) {
      header = line;
      continue;
    }
    rows.push_back(host::SplitReportLine(line).value_or(Row{"<bad escape>"}));
  }
  EXPECT_EQ(at, text.size()) << "the report ends with a whole line";
  return rows;
}

class ReportTest : public ::testing::Test {
 protected:
  ReportTest() {
    drive_.Directory("radio");
    drive_.CopyLibrary("radio");
    drive_.File("radio/ORVAKONW.INI",
                "[Nazwa programu]\r\nNazwa=ORVAKONWERTER\r\n[Konwersje]\r\nCzyOpusc=1\r\n");
  }
  fs::path radio() const { return drive_.root() / "radio"; }
  void Fixture(const std::string& name, const std::string& as) const {
    fs::copy_file(fs::path(ZARYSEK_FIXTURES) / name, radio() / as);
  }
  fs::path ReportFile() const { return drive_.root() / "report.tsv"; }
  std::vector<Row> Rows(std::string& header) const {
    return ReportRows(e2e::ReadFile(ReportFile()), header);
  }

  e2e::Drive drive_;
};

// Every kind of file in one run: the rows in the order of the program's search (8.3
// names first), host paths for the long name, a failed source with its code and text.
TEST_F(ReportTest, OneRowPerSourceWithHostPathsStatusAndCode) {
  Fixture("ST48.MP2", "ST48.MP2");
  Fixture("GARBAGE.MP2", "GARBAGE.MP2");
  Fixture("JS44.MP2", "NOREAD.MP2");
  chmod((radio() / "NOREAD.MP2").c_str(), 0);
  const std::string odd = "take\tone \\ \xff\nend.mp2";  // a tab, a newline, a byte not UTF-8
  Fixture("MONO32.MP2", odd);
  const e2e::RunResult run = drive_.Run(
      {.start = "radio", .as_nobody = true, .environment = {{"ZARYSEK_REPORT", ReportFile()}}});
  EXPECT_EQ(run.exit_code, 0);
  std::string header;
  const std::vector<Row> rows = Rows(header);
  EXPECT_EQ(header, host::kFileReportHeader);
  const std::string dir = radio().string() + "/";
  const std::string stem = odd.substr(0, odd.size() - 4);
  // The loudness columns stay empty: CzyPomiarGlosnosci is off.
  const std::vector<Row> expected = {
      {dir + "GARBAGE.MP2", "", "", "no-audio", "0.000", "", "215", "Nieprawidłowy format zbioru",
       "", "", ""},
      {dir + "NOREAD.MP2", "", "", "failed", "0.000", "", "5", "Dostęp do zbioru zabroniony", "",
       "", ""},
      {dir + "ST48.MP2", dir + "ST48.WAV", dir + "ST48.OBW", "converted", "3.000", "3.000", "0", "",
       "", "", ""},
      {dir + odd, dir + stem + ".wav", dir + stem + ".obw", "converted", "2.016", "2.016", "0", "",
       "", "", ""},
  };
  EXPECT_EQ(rows, expected);
  EXPECT_FALSE(fs::exists(radio() / "NOREAD.WAV"));
  EXPECT_FALSE(fs::exists(radio() / "GARBAGE.WAV"));
}

// Keys from standard input: Esc and Enter answer the abort question with "~Tak", unless
// ZARYSEK_KEYS=none keeps the program away from standard input altogether.
TEST_F(ReportTest, KeysNoneLeavesStandardInputAlone) {
  Fixture("ST48.MP2", "ST48.MP2");
  const struct {
    const char* name;
    const char* keys;  // ZARYSEK_KEYS
    const char* status;
  } rows[] = {{"keys read", "", "aborted"}, {"keys none", "none", "converted"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const e2e::RunResult run =
        drive_.Run({.start = "radio",
                    .keys = "\x1b\n",
                    .environment = {{"ZARYSEK_REPORT", ReportFile()}, {"ZARYSEK_KEYS", row.keys}}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output.find("ZARYSEK_KEYS"), std::string::npos) << run.output;
    std::string header;
    const std::vector<Row> rows_read = Rows(header);
    ASSERT_EQ(rows_read.size(), 1u);
    EXPECT_EQ(rows_read[0][3], row.status);
  }
}

// A report that cannot be made is said on standard error; the run converts as ever.
TEST_F(ReportTest, ReportThatCannotBeWrittenIsSaidAndTheBatchGoesOn) {
  Fixture("ST48.MP2", "ST48.MP2");
  const fs::path nowhere = drive_.root() / "missing" / "report.tsv";
  const e2e::RunResult run = drive_.Run(
      {.start = "radio", .environment = {{"ZARYSEK_REPORT", nowhere}}, .error_apart = true});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.error.find("zarysek: the report " + nowhere.string() + " cannot be written"),
            std::string::npos)
      << run.error;
  EXPECT_TRUE(fs::exists(radio() / "ST48.OBW"));
}

}  // namespace
