// The built program's dialogs end to end, headless, with the operator's keys on standard
// input: the abort question over the progress window, the closing count, the INI
// messages. Screenshots are compared with the same texts and buttons drawn in-process.
#include <algorithm>
#include <cstdio>

#include "base/mazovia.h"
#include "fakes/fake_machine.h"
#include "fakes/fake_screen.h"
#include "golden.h"
#include "host/emulation/png_file.h"
#include "program_run.h"
#include "support/bytes.h"
#include "ui/button.h"
#include "ui/drawing.h"
#include "ui/graphics.h"
#include "ui/input.h"

namespace {

namespace fs = std::filesystem;
using e2e::ReadFile;
using e2e::RunResult;
using support::At32;

constexpr char kEsc[] = "\x1b";
constexpr char kEnter[] = "\r";

std::string Utf8(const base::String255& mazovia) {
  return base::MazoviaToUtf8(mazovia.view());
}

// A WAV whose RIFF size matches the file, with its format, data and description chunks;
// the data size, or -1 when the file is not such a WAV.
long CompleteWavDataSize(const std::string& wav) {
  if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || At32(wav, 4) + 8 != wav.size())
    return -1;
  long data = -1;
  bool fmt = false, list = false;
  for (std::size_t at = 12; at + 8 <= wav.size();) {
    const std::uint32_t size = At32(wav, at + 4);
    const std::string id = wav.substr(at, 4);
    fmt = fmt || id == "fmt ";
    list = list || (id == "LIST" && wav.compare(at + 8, 4, "INFO") == 0);
    if (id == "data") data = size;
    at += 8 + std::size_t{size} + (size & 1);
  }
  return fmt && list ? data : -1;
}

// Drive C for one test; the program starts in C:\RADIO with the decoder library, the
// MP2 files are in C:\RADIO\MP2 and the outputs go to C:\WAV.
class DialogRun {
 public:
  DialogRun() {
    drive_.Directory("radio/mp2");
    drive_.Directory("wav");
    drive_.Directory("shots");
    drive_.CopyLibrary("radio");
  }

  void Ini(const std::string& name) const {
    drive_.File("radio/ORVAKONW.INI", "[Nazwa programu]\r\nNazwa=" + name +
                                          "\r\n[Konwersje]\r\nKatZbMPG=C:\\RADIO\\MP2\r\n"
                                          "KatZbWAV=C:\\WAV\r\n");
  }
  void Fixture(const std::string& name) const {
    fs::copy_file(fs::path(ZARYSEK_FIXTURES) / name, drive_.root() / "radio/mp2" / name);
  }
  fs::path Output(const std::string& name) const { return drive_.root() / "wav" / name; }
  fs::path shots() const { return drive_.root() / "shots"; }
  fs::path Shot(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "screen-%03d.png", n);
    return shots() / name;
  }

  // Runs zarysek headless with `keys` on standard input, then its end; the output has
  // the dialogs' mirror, and every dialog that waits leaves a screenshot.
  RunResult Run(const std::string& keys) const {
    return drive_.Run({.start = "radio",
                       .keys = keys,
                       .environment = {{"ZARYSEK_SCREENSHOTS", shots().string()}},
                       .mirror = true});
  }

 private:
  e2e::Drive drive_;
};

// The program's screen drawn in-process on the fakes, to tell what a screenshot's region
// must look like.
class ReferenceScreen {
 public:
  ReferenceScreen() {
    screen_ = fakes::InstallScreenFakes(fake_.machine(), {.mouse = false});
    ui::Mouse = {};
    EXPECT_EQ(ui::StartGraphics(), host::kGraphOk);
    ui::SetButtonGrey();
  }
  ~ReferenceScreen() { ui::RestoreGlyphVector(); }

  // The text in white with its shadow, over colour `under`, compared up to `right`.
  void Text(int x, int y, const base::String255& text, int under, int right = 639) {
    ui::FillBox(ui::MakeRect(static_cast<std::int16_t>(x - 1), static_cast<std::int16_t>(y - 1),
                             static_cast<std::int16_t>(x + 8 * text.size() + 1),
                             static_cast<std::int16_t>(y + 9)),
                under);
    ui::DrawShadowTextIn(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), text, 15);
    Expect(x - 1, y - 1, std::min(x + 8 * static_cast<int>(text.size()) + 1, right), y + 9,
           Utf8(text));
  }
  void Button(const ui::Rect& rect, const base::String255& label, bool pressed) {
    ui::Button button;
    ui::InitButton(button, rect, label, 1);
    button.pressed = pressed ? 1 : 0;
    ui::DrawButton(button);
    Expect(rect.x1, rect.y1, rect.x2, rect.y2, "button " + Utf8(label));
  }
  // A pixel of the screenshot shows palette colour `colour`.
  void Colour(int x, int y, int colour) {
    const host::RgbColour rgb = host::video().PaletteEntry(colour);
    const std::size_t at = (static_cast<std::size_t>(y) * 640 + x) * 3;
    EXPECT_TRUE(shot_[at] == rgb.r && shot_[at + 1] == rgb.g && shot_[at + 2] == rgb.b)
        << "colour " << colour << " expected at (" << x << ", " << y << ")";
  }
  bool Load(const fs::path& png) {
    int width = 0, height = 0;
    shot_.clear();
    return host::ReadPng(png.string(), width, height, shot_) && width == 640 && height == 480;
  }

 private:
  void Expect(int x1, int y1, int x2, int y2, const std::string& what) {
    std::vector<std::uint8_t> drawn;
    screen_.video->ToRgb(drawn);
    int differing = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        for (int c = 0; c < 3; ++c) {
          const std::size_t at = (static_cast<std::size_t>(y) * 640 + x) * 3 + c;
          if (drawn[at] != shot_[at]) ++differing;
        }
    EXPECT_EQ(differing, 0) << what << " at (" << x1 << ", " << y1 << ")";
  }

  fakes::FakeMachine fake_;
  fakes::ScreenFakes screen_;
  std::vector<std::uint8_t> shot_;
};

const base::String255 kQuestion = base::Mz("Czy przerwać konwersje ?");
const base::String255 kLeave = base::Mz("Opuść");

class DialogsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.Ini("ORVAKONWERTER");
    run_.Fixture("MONO32.MP2");  // converted first: the search returns names in order
    run_.Fixture("ST48.MP2");
  }
  DialogRun run_;
};

TEST_F(DialogsEndToEnd, EnterOnTheAbortQuestionShortensTheFileAndTheBatchGoesOn) {
  DialogRun whole;
  whole.Ini("ORVAKONWERTER");
  whole.Fixture("MONO32.MP2");
  whole.Fixture("ST48.MP2");
  whole.Run("");
  const std::string whole_mono = ReadFile(whole.Output("MONO32.WAV"));
  ASSERT_GT(CompleteWavDataSize(whole_mono), 0);

  // The Esc waits on standard input when the first poll of the decoding runs.
  const RunResult run = run_.Run(std::string(kEsc) + kEnter);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find(Utf8("Decyzja: " + kQuestion)), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(Utf8(base::Mz("Odpowiedź: Tak"))), std::string::npos) << run.output;

  const std::string mono = ReadFile(run_.Output("MONO32.WAV"));
  const long data = CompleteWavDataSize(mono);
  EXPECT_GE(data, 0) << "header, data and description";
  EXPECT_LT(data, CompleteWavDataSize(whole_mono));
  EXPECT_TRUE(fs::exists(run_.Output("MONO32.OBW")));
  EXPECT_EQ(ReadFile(run_.Output("ST48.WAV")), ReadFile(whole.Output("ST48.WAV")));
  EXPECT_EQ(ReadFile(run_.Output("ST48.OBW")), ReadFile(whole.Output("ST48.OBW")));

  // The first picture: the question over the progress window, "Przerwij" pressed.
  ReferenceScreen reference;
  ASSERT_TRUE(reference.Load(run_.Shot(1)));
  reference.Text(179 + 50, 216 + 12, kQuestion, 7);
  reference.Button({248, 256, 298, 276}, "~Tak", false);
  reference.Button({318, 256, 368, 276}, "~Nie", false);
  reference.Colour(222, 203, 1);  // the question's title bar
  reference.Colour(176, 190, 2);  // the progress window's, beside it
  // Its text shows left of the question, which covers the rest.
  reference.Text(140 + 8, 211 + 8, "Konwersja zbioru MONO32.MP2 na MONO32.WAV", 7, 177);
  reference.Colour(284, 289, 4);  // "Przerwij" (277, 272, 347, 292) below the question
  e2e::ExpectGolden(run_.Shot(1), e2e::GoldenPicture("abort-question-mono32.png"));
}

TEST_F(DialogsEndToEnd, EscOnTheAbortQuestionAnswersNoAndTheFileIsWhole) {
  const RunResult run = run_.Run(std::string(kEsc) + kEsc);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find(Utf8(base::Mz("Odpowiedź: Nie"))), std::string::npos) << run.output;
  DialogRun whole;
  whole.Ini("ORVAKONWERTER");
  whole.Fixture("MONO32.MP2");
  whole.Run("");
  const std::string mono = ReadFile(run_.Output("MONO32.WAV"));
  EXPECT_GT(CompleteWavDataSize(mono), 0);
  EXPECT_EQ(mono, ReadFile(whole.Output("MONO32.WAV")));
}

TEST_F(DialogsEndToEnd, ClosingCountEndsWithoutAnOperator) {
  const RunResult run = run_.Run("");
  EXPECT_EQ(run.exit_code, 0);
  const base::String255 count = "Zamienionych zbiorow *.MP2 ->    2";
  EXPECT_NE(run.output.find("Informacja: " + count.str()), std::string::npos) << run.output;
  ReferenceScreen reference;
  ASSERT_TRUE(reference.Load(run_.Shot(1)));
  reference.Text(140 + 50, 216 + 12, count, 7);
  reference.Button({273, 256, 343, 276}, kLeave, false);
  reference.Colour(140 - 1 + 44, 216 - 1 - 12, 2);
  e2e::ExpectGolden(run_.Shot(1), e2e::GoldenPicture("closing-count-2.png"));
}

TEST(IniDialogsEndToEnd, MissingAndForeignIniShowTheirTexts) {
  struct Row {
    const char* name;
    const char* program;  // empty: no INI file
    const char* golden;
    base::String255 first, second;
    int client_x1, first_x, second_x;
    ui::Rect button;
    int colour;
  };
  const Row rows[] = {
      {"missing",
       "",
       "ini-missing.png",
       "Nie odnaleziono zbioru konfiguracyjnego",
       "ORVAKONW.INI",
       121,
       50,
       158,
       {277, 265, 347, 285},
       2},
      {"foreign",
       "inny",
       "ini-foreign.png",
       base::Mz("Niewłaściwy zbiór konfiguracyjny !"),
       "[Nazwa programu]: INNY",
       140,
       50,
       98,
       {273, 265, 343, 285},
       4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DialogRun drive;
    if (*row.program) drive.Ini(row.program);
    const RunResult run = drive.Run("");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.output.find(Utf8(row.first)), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(Utf8(row.second)), std::string::npos) << run.output;
    ReferenceScreen reference;
    ASSERT_TRUE(reference.Load(drive.Shot(1)));
    reference.Text(row.client_x1 + row.first_x, 211 + 12, row.first, 7);
    reference.Text(row.client_x1 + row.second_x, 211 + 28, row.second, 7);
    reference.Button(row.button, kLeave, false);
    reference.Colour(row.client_x1 - 1 + 44, 211 - 1 - 12, row.colour);
    e2e::ExpectGolden(drive.Shot(1), e2e::GoldenPicture(row.golden));
  }
}

// The README's pictures are the program's own: one file converted in the start-up
// directory with the demo's settings, the abort question answered "Nie".
TEST(ReadmeScreenshots, AreWhatTheProgramShows) {
  e2e::Drive drive;
  drive.Directory("radio");
  drive.Directory("shots");
  drive.CopyLibrary("radio");
  fs::copy_file(fs::path(ZARYSEK_SOURCE_DIR) / "tools/demo/ORVAKONW.INI",
                drive.root() / "radio/ORVAKONW.INI");
  fs::copy_file(fs::path(ZARYSEK_FIXTURES) / "MONO32.MP2", drive.root() / "radio/AUDYCJA.MP2");
  const fs::path shots = drive.root() / "shots";
  const RunResult run = drive.Run({.start = "radio",
                                   .keys = std::string(kEsc) + kEsc,
                                   .environment = {{"ZARYSEK_SCREENSHOTS", shots.string()}}});
  EXPECT_EQ(run.exit_code, 0);
  e2e::ExpectGolden(shots / "screen-001.png", e2e::ReadmePicture("abort-question.png"));
  e2e::ExpectGolden(shots / "screen-002.png", e2e::ReadmePicture("closing-dialog.png"));
  e2e::ExpectGolden(shots / "screen-003.png", e2e::ReadmePicture("title-block.png"));
  EXPECT_FALSE(fs::exists(shots / "screen-004.png"));
}

}  // namespace
