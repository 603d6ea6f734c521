// What an archive asks beyond the design, on the built program: the source's description
// in the WAV (CzyOpisZrodla=1), read back as another program would, with Python; and the
// EBU R 128 loudness (CzyPomiarGlosnosci=1) of signals made here, against their known
// values and against ffmpeg's ebur128 filter. With both keys off every WAV is today's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>

#include "base/mazovia.h"
#include "host/file_report.h"
#include "program_run.h"
#include "support/bytes.h"

namespace {

namespace fs = std::filesystem;
using support::Chunk;
using support::Le32;

bool Installed(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// What a shell command printed on standard output.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// The LIST INFO of a WAV as a reader of RIFF files sees it: every sub-chunk's code and
// its text, decoded from Windows-1250, as "code=text" lines in UTF-8.
std::string InfoByPython(const fs::path& wav) {
  const char* script = R"(
import struct, sys
d = open(sys.argv[1], "rb").read()
assert d[:4] == b"RIFF" and d[8:12] == b"WAVE" and struct.unpack_from("<I", d, 4)[0] + 8 == len(d)
pos = 12
while pos + 8 <= len(d):
    cid, size = d[pos:pos + 4], struct.unpack_from("<I", d, pos + 4)[0]
    if cid == b"LIST" and d[pos + 8:pos + 12] == b"INFO":
        sub, end = pos + 12, pos + 8 + size
        while sub + 8 <= end:
            code, n = d[sub:sub + 4], struct.unpack_from("<I", d, sub + 4)[0]
            text = d[sub + 8:sub + 8 + n].rstrip(b"\0").decode("cp1250")
            print("%s=%s" % (code.decode("ascii"), text))
            sub += 8 + n + (n & 1)
    pos += 8 + size + (size & 1)
)";
  return Output("python3 -c '" + std::string(script) + "' '" + wav.string() + "'");
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
  return text;
}

// A fixture's RIFF WAVE wrapper of MPEG audio with a broadcast-wave "bext" chunk put in
// before its data: a description in Windows-1250, an originator, a date and a time.
std::string WithBext(const std::string& wrapped) {
  const auto fixed = [](std::string text, std::size_t size) {
    text.resize(size, '\0');
    return text;
  };
  const std::string bext = fixed("Audycja poranna z \xB3\xB9k\xB9", 256) +
                           fixed(
                               "Studio 2 Wroc\xB3"
                               "aw",
                               32) +
                           fixed("REF-7", 32) + "2023:11:05" + "10:15:00" +
                           std::string(602 - 338, '\0');
  std::string body = "WAVE";
  for (std::size_t at = 12; at + 8 <= wrapped.size();) {
    const std::uint32_t size = support::At32(wrapped, at + 4);
    const std::string chunk = wrapped.substr(at, 8 + size + (size & 1));
    if (wrapped.compare(at, 4, "data") == 0) body += Chunk("bext", bext);
    body += chunk;
    at += chunk.size();
  }
  return "RIFF" + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

class ArchiveTest : public ::testing::Test {
 protected:
  ArchiveTest() {
    drive_.Directory("radio");
    drive_.CopyLibrary("radio");
  }
  fs::path radio() const { return drive_.root() / "radio"; }
  // Runs the program with these lines added to [Konwersje].
  e2e::RunResult Run(const std::string& keys, bool mirror = false) {
    drive_.File("radio/ORVAKONW.INI",
                "[Nazwa programu]\r\nNazwa=ORVAKONWERTER\r\n[Konwersje]\r\n"
                "CzyOpusc=1\r\n" +
                    keys);
    return drive_.Run({.start = "radio",
                       .environment = {{"ZARYSEK_REPORT", (drive_.root() / "report.tsv").string()}},
                       .mirror = mirror});
  }
  // The report's rows by the source's file name: the fields after the header's names.
  std::map<std::string, std::map<std::string, std::string>> Report() const {
    const std::string text = e2e::ReadFile(drive_.root() / "report.tsv");
    std::vector<std::vector<std::string>> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      std::vector<std::string> fields;
      const std::string line = text.substr(at, end - at);
      for (std::size_t from = 0;;) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(host::UnescapeReportField(line.substr(from, tab - from)).value_or("?"));
        if (tab == std::string::npos) break;
        from = tab + 1;
      }
      lines.push_back(fields);
    }
    std::map<std::string, std::map<std::string, std::string>> rows;
    for (std::size_t i = 1; i < lines.size(); ++i)
      for (std::size_t f = 0; f < lines[0].size() && f < lines[i].size(); ++f)
        rows[fs::path(lines[i][0]).filename().string()][lines[0][f]] = lines[i][f];
    return rows;
  }

  e2e::Drive drive_;
};

TEST_F(ArchiveTest, SourceDescriptionInTheWavReadBackByPython) {
  if (!Installed("python3")) GTEST_SKIP() << "python3 missing";
  // A .DAT with every key the reader knows, Polish letters included (Mazovia).
  const std::vector<std::pair<std::string, std::string>> dat = {
      {"Tyt", "Poranek: zażółć gęślą jaźń"},
      {"Pta", "Chór Łódzki"},
      {"Wyk", "Ściana Źródeł"},
      {"Kom", "Ńandu Ćma"},
      {"Aut", "Ąnna Ęwa Óla Żaneta"},
      {"Pro", "Radio Wrocław"},
      {"Wyd", "Wydawnictwo"},
      {"Rok", "2024"},
      {"Kod", "PR-001"},
      {"Ktg", "MUZ"},
      {"BPM", "120"},
      {"Zak", "1"},
      {"Tot", "00:01.000"},
      {"Int", "00:02.500"},
      {"Out", "00:03.000"},
      {"Mix", "00:04.000"},
      {"NwP", "00:05.000"},
      {"NwK", "00:06.000"},
      {"LpP", "00:07.000"},
      {"LpK", "00:08.000"},
      {"FrP", "00:09.000"},
      {"FrK", "00:10.000"},
      {"CRD", "2024-03-01"},
      {"ENG", "Inżynier dźwięku"},
      {"SFT", "zarysek"},
      {"KEY", "audycja; poranek"},
  };
  std::string dat_text;
  for (const auto& [key, value] : dat) dat_text += key + "=" + base::Utf8ToMazovia(value) + "\r\n";
  drive_.File("radio/PORAN001.DAT", dat_text);
  fs::copy_file(fs::path(ZARYSEK_FIXTURES) / "ST48.MP2", radio() / "PORAN001.MP2");
  drive_.File("radio/BEXT.MP2",
              WithBext(e2e::ReadFile(fs::path(ZARYSEK_FIXTURES) / "WRAPPED.MP2")));

  const std::string default_info = "ICMT=Bez opisu\nICRD=" + Today() + "\n";
  std::map<std::string, std::string> today;
  ASSERT_EQ(Run("").exit_code, 0);
  for (const char* wav : {"PORAN001.WAV", "BEXT.WAV"}) {
    SCOPED_TRACE(wav);
    today[wav] = e2e::ReadFile(radio() / wav);
    EXPECT_EQ(InfoByPython(radio() / wav), default_info);
  }
  ASSERT_EQ(Run("CzyOpisZrodla=0\r\nCzyPomiarGlosnosci=0\r\n").exit_code, 0);
  for (const auto& [wav, bytes] : today) EXPECT_EQ(e2e::ReadFile(radio() / wav), bytes) << wav;

  const e2e::RunResult run = Run("CzyOpisZrodla=1\r\n", true);
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("Opis zbioru MP2 w WAV: TAK"), std::string::npos) << run.output;
  // The codes in the order LIST INFO is written, the cue times as the .DAT gave them.
  EXPECT_EQ(InfoByPython(radio() / "PORAN001.WAV"),
            "ICMT=Poranek: zażółć gęślą jaźń\nICRD=2024-03-01\nIENG=Inżynier dźwięku\n"
            "IKEY=audycja; poranek\nISFT=zarysek\nipta=Chór Łódzki\niwyk=Ściana Źródeł\n"
            "ikom=Ńandu Ćma\niaut=Ąnna Ęwa Óla Żaneta\nizak=1\nipro=Radio Wrocław\n"
            "iwyd=Wydawnictwo\nirok=2024\nikod=PR-001\nibpm=120\niktg=MUZ\nitot=00:01.000\n"
            "itin=00:02.500\nitou=00:03.000\nitmx=00:04.000\nitnp=00:05.000\nitnk=00:06.000\n"
            "itlp=00:07.000\nitlk=00:08.000\nitfp=00:09.000\nitfk=00:10.000\n");
  // The bext's description, originator and date; no .DAT beside it.
  EXPECT_EQ(InfoByPython(radio() / "BEXT.WAV"),
            "ICMT=Audycja poranna z łąką\nICRD=2023-11-05\nIENG=Studio 2 Wrocław\n");
  for (const auto& [wav, bytes] : today) {
    SCOPED_TRACE(wav);
    const std::string described = e2e::ReadFile(radio() / wav);
    const std::uint32_t pcm = support::At32(bytes, 40);
    EXPECT_EQ(described.substr(8, 36 + pcm), bytes.substr(8, 36 + pcm)) << "the same PCM";
  }
}

// The report's figures of a source made from a sox signal, encoded by twolame.
class LoudnessTest : public ArchiveTest {
 protected:
  // The parts one after another, each a sox synth of 48 kHz stereo.
  bool Make(const std::string& name, std::initializer_list<std::string> parts) {
    const fs::path wav = drive_.root() / (name + ".wav");
    std::string command, part_files;
    int n = 0;
    for (const std::string& part : parts) {
      const fs::path file = drive_.root() / (name + std::to_string(n++) + ".wav");
      command += "sox -R -n -r 48000 -c 2 -b 16 '" + file.string() + "' " + part + " && ";
      part_files += " '" + file.string() + "'";
    }
    command += "sox" + part_files + " '" + wav.string() + "' && twolame --quiet -b 384 -m s '" +
               wav.string() + "' '" + (radio() / (name + ".MP2")).string() + "'";
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }
  static double Figure(const std::string& text) { return std::stod(text); }
};

// EBU's test signals, through the codec: the levels of Tech 3341 and the loudness range
// of two levels in turn (Tech 3342), within 0.1 LU; off, the columns stay empty.
TEST_F(LoudnessTest, EbuSignalsThroughTheWholeProgram) {
  if (!Installed("sox") || !Installed("twolame")) GTEST_SKIP() << "sox or twolame missing";
  ASSERT_TRUE(Make("SINE23", {"synth 20 sine 1000 gain -23"}));
  ASSERT_TRUE(Make("SINE20", {"synth 20 sine 1000 gain -20"}));
  ASSERT_TRUE(Make("STEPS", {"synth 20 sine 1000 gain -20", "synth 20 sine 1000 gain -30"}));
  const e2e::RunResult run = Run("CzyPomiarGlosnosci=1\r\n", true);
  ASSERT_EQ(run.exit_code, 0);
  std::map<std::string, std::map<std::string, std::string>> rows = Report();
  const struct {
    const char* source;
    double lufs, lra, true_peak;
  } expected[] = {
      {"SINE23.MP2", -23.0, 0.0, -23.0},
      {"SINE20.MP2", -20.0, 0.0, -20.0},
      {"STEPS.MP2", -22.6, 10.0, -20.0},
  };
  for (const auto& row : expected) {
    SCOPED_TRACE(row.source);
    auto& fields = rows[row.source];
    ASSERT_EQ(fields["status"], "converted");
    EXPECT_NEAR(Figure(fields["lufs"]), row.lufs, 0.1);
    EXPECT_NEAR(Figure(fields["lra"]), row.lra, 0.1);
    EXPECT_NEAR(Figure(fields["true_peak"]), row.true_peak, 0.1);
    // One decimal, and the same figures in the file's closing mirror line.
    EXPECT_EQ(fields["lufs"].size() - fields["lufs"].find('.'), 2u) << fields["lufs"];
    const std::string stem = std::string(row.source).substr(0, std::string(row.source).size() - 4);
    const std::string line = "Głośność " + stem + ".WAV: " + fields["lufs"] + " LUFS, LRA " +
                             fields["lra"] + " LU, szczyt " + fields["true_peak"] + " dBTP";
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  }
  EXPECT_NE(run.output.find("Pomiar głośności R128: TAK"), std::string::npos);

  ASSERT_EQ(Run("").exit_code, 0);
  rows = Report();
  for (const auto& row : expected)
    for (const char* column : {"lufs", "lra", "true_peak"})
      EXPECT_EQ(rows[row.source][column], "") << row.source << " " << column;
}

// A signal of the bench file's kind (a chirp left, pink noise right) measured by the
// program as it decodes and by ffmpeg's ebur128 filter on the same MP2: within 0.1.
TEST_F(LoudnessTest, FiguresAgreeWithFfmpeg) {
  if (!Installed("sox") || !Installed("twolame") || !Installed("ffmpeg"))
    GTEST_SKIP() << "sox, twolame or ffmpeg missing";
  ASSERT_TRUE(Make("MIXED", {"synth 30 sine 100-8000 pinknoise gain -6"}));
  ASSERT_EQ(Run("CzyPomiarGlosnosci=1\r\n").exit_code, 0);
  std::map<std::string, std::string> ours = Report()["MIXED.MP2"];
  const std::string summary =
      Output("ffmpeg -nostdin -hide_banner -i '" + (radio() / "MIXED.MP2").string() +
             "' -af ebur128=peak=true -f null - 2>&1");
  // The summary's last "I:", "LRA:" and "Peak:" figures.
  const auto theirs = [&](const std::string& label) {
    const std::size_t at = summary.rfind(label);
    return at == std::string::npos ? NAN : std::stod(summary.substr(at + label.size()));
  };
  EXPECT_NEAR(Figure(ours["lufs"]), theirs(" I:"), 0.1) << summary;
  EXPECT_NEAR(Figure(ours["lra"]), theirs(" LRA:"), 0.1);
  EXPECT_NEAR(Figure(ours["true_peak"]), theirs(" Peak:"), 0.1);
}

}  // namespace
