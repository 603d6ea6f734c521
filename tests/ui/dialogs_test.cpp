/*
 * Runs the decision dialog, the message boxes and their error texts against fake input, and checks
 * layout, answers and what is left behind. The dialogs are modal, so a case queues its keys or
 * clicks first, then opens the dialog, which consumes them and returns. Layout cases look at the
 * picture that the fixture's idle hook stored while the dialog waited, since the window is gone by
 * the time the call returns. The other cases read the returned answer, ui::CurrentEvent, the
 * window depth and the console log. The last case does without a screen and compares the console's
 * lines instead.
 */
#include "ui/decision.h"
#include "ui/dialog_frame.h"
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/mazovia.h"
#include "dialog_test_support.h"
#include "fakes/fake_machine.h"
#include "ui/input.h"
#include "ui/progress.h"

namespace {

using ui::Rect;
using DialogsTest = uitest::DialogScreenTest;

constexpr std::uint16_t kEsc = 0x011B, kEnter = 0x1C0D;
// The low byte tells Ctrl+T from a plain t: both have 0x14 in the high byte, but the low byte is
// 0x14 for the first and 0x74 for the second.
constexpr std::uint16_t kCtrlT = 0x1414, kCtrlN = 0x310E, kCtrlZ = 0x2C1A;
constexpr std::uint16_t kPlainT = 0x1474, kPlainX = 0x2D78;

const base::String255 kAbortQuestion = base::Mz("Czy przerwać konwersje ?");

// The entry must equal a whole log line, prefix included; a partial match does not count.
bool Logged(const fakes::FakeConsole& console, const std::string& entry) {
  for (const std::string& line : console.log)
    if (line == entry) return true;
  return false;
}

class DialogLayoutTest : public DialogsTest {
 protected:
  // The thin raised frame one pixel round the client area: white top and left, black
  // bottom and right, the backdrop beyond; the client area itself in the window colour.
  void ExpectClientArea(const Rect& c) {
    // The edges are probed at their midpoints, away from the corners where the light and dark
    // sides of the frame meet.
    const int mx = (c.x1 + c.x2) / 2, my = (c.y1 + c.y2) / 2;
    EXPECT_EQ(Shown(c.x1, c.y1), 7);
    EXPECT_EQ(Shown(c.x2, c.y2), 7);
    EXPECT_EQ(Shown(c.x1 - 1, my), 15);
    EXPECT_EQ(Shown(c.x2 + 1, my), 0);
    EXPECT_EQ(Shown(mx, c.y1 - 1), 15);
    EXPECT_EQ(Shown(mx, c.y2 + 1), 0);
    EXPECT_EQ(Shown(c.x1 - 2, my), uitest::kBackdrop);
    EXPECT_EQ(Shown(c.x2 + 2, my), uitest::kBackdrop);
  }
  // The icon disc (left of the letter) and the title bar's inner face in the colour.
  void ExpectColour(const Rect& c, int colour) {
    EXPECT_EQ(Shown(c.x1 + 7, c.y1 + 16), colour);
    EXPECT_EQ(Shown(c.x1 + 6, c.y1 + 16), 15);  // the disc's outline
    // The probe lies 44 pixels right of the frame's left edge and 12 above its top edge. For a
    // client area starting at (179, 216) that is (222, 203).
    EXPECT_EQ(Shown(c.x1 - 1 + 44, c.y1 - 1 - 12), colour);
  }
};

TEST_F(DialogLayoutTest, AbortQuestionInModeTwo) {
  // The key must be queued before the call, because AskDecision does not return until it has an
  // answer.
  screen_.keyboard->keys = {kEnter};
  ui::AskDecision(kAbortQuestion, "", 2);
  // Shown indexes the picture with at(), which throws on an empty vector, so a missing picture has
  // to end the case here.
  ASSERT_FALSE(shown_.empty());
  const Rect client{179, 216, 440, 248};
  ExpectClientArea(client);
  ExpectColour(client, 1);
  // The question mark's dot, kept apart from its stroke by a line of the disc colour.
  for (int x : {179 + 18, 179 + 19}) {
    EXPECT_EQ(Shown(x, 216 + 21), 1);
    EXPECT_EQ(Shown(x, 216 + 23), 15);
    EXPECT_EQ(Shown(x, 216 + 24), 15);
  }
  ExpectTextAt(shown_, 179 + 50, 216 + 12, kAbortQuestion, 7);
  ExpectButtonAt(shown_, {248, 256, 298, 276}, "~Tak");
  ExpectButtonAt(shown_, {318, 256, 368, 276}, "~Nie");
  // Both the question and the answer reach the console; Enter counts as "Tak".
  EXPECT_TRUE(Logged(fake_.console(), "mirror: Decyzja: " + kAbortQuestion.str()));
  EXPECT_TRUE(Logged(fake_.console(), base::String255(base::Mz("mirror: Odpowiedź: Tak")).str()));
}

TEST_F(DialogLayoutTest, AbortQuestionInModeFourIsWidened) {
  screen_.keyboard->keys = {kEsc};
  ui::AskDecision(kAbortQuestion, "", 4);
  ASSERT_FALSE(shown_.empty());
  ExpectClientArea({153, 216, 472, 248});
  ExpectTextAt(shown_, 153 + 81, 216 + 12, kAbortQuestion, 7);
  // The first button is 100 pixels wide and the other three 50, with gaps of 15, 15 and 14 pixels
  // between them.
  ExpectButtonAt(shown_, {165, 256, 265, 276}, "~Zawsze Tak");
  ExpectButtonAt(shown_, {280, 256, 330, 276}, "~Tak");
  ExpectButtonAt(shown_, {345, 256, 395, 276}, "~Nie");
  ExpectButtonAt(shown_, {409, 256, 459, 276}, base::Mz("Opuść"));
}

TEST_F(DialogLayoutTest, MessageBoxes) {
  enum class Box { kError, kErrorCode2, kInfo };
  struct Row {
    const char* name;
    Box box;
    base::String255 text, second;
    Rect client;
    int text_x, text_y;           // screen origin of the main line
    std::optional<int> second_x;  // of the second line, at client y 28
    base::String255 shown;        // the main line as drawn
    Rect button;
    int colour;
  };
  const base::String255 count = "Zamienionych zbiorow *.MP2 -> " + base::String255("   3");
  const base::String255 forty(std::string(40, 'w'));
  // Texts share a centre line. "x" starts at 324, and "x !", two characters or 16 pixels longer,
  // starts 8 pixels earlier at 316. With two lines, "Abc" from 313 and the 320 pixels of w from
  // 165 are both centred on 325.
  const Row rows[] = {
      {"error code 2",
       Box::kErrorCode2,
       "",
       "",
       {179, 216, 440, 248},
       229,
       228,
       std::nullopt,
       base::Mz("Nie odnaleziono zbioru !"),
       {273, 256, 343, 276},
       4},
      {"one character, widened to 150",
       Box::kInfo,
       "x",
       "",
       {236, 216, 389, 248},
       324,
       228,
       std::nullopt,
       "x",
       {277, 256, 347, 276},
       2},
      {"second line of 40 characters",
       Box::kInfo,
       "Abc",
       forty,
       {115, 211, 504, 258},
       313,
       223,
       165,
       "Abc",
       {273, 265, 343, 285},
       2},
      {"closing count",
       Box::kInfo,
       count,
       "",
       {140, 216, 479, 248},
       190,
       228,
       std::nullopt,
       count,
       {273, 256, 343, 276},
       2},
      {"error box appends the mark",
       Box::kError,
       "x",
       "",
       {236, 216, 389, 248},
       316,
       228,
       std::nullopt,
       "x !",
       {277, 256, 347, 276},
       4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // SetUp runs once for the whole test, and the idle hook stores a picture only while shown_ is
    // empty. Without a new start here, later rows would be compared with the first row's picture.
    Fresh();
    screen_.keyboard->keys = {kEnter};
    if (row.box == Box::kErrorCode2) ui::ShowErrorCode(2, "", "");
    if (row.box == Box::kError) ui::ShowError(row.text, row.second);
    if (row.box == Box::kInfo) ui::ShowInfo(row.text, row.second);
    ASSERT_FALSE(shown_.empty());
    ExpectClientArea(row.client);
    ExpectColour(row.client, row.colour);
    ExpectTextAt(shown_, row.text_x, row.text_y, row.shown, 7);
    // The second line sits 16 pixels below the main one, which is drawn at client y 12.
    if (row.second_x) ExpectTextAt(shown_, *row.second_x, row.client.y1 + 28, row.second, 7);
    ExpectButtonAt(shown_, row.button, base::Mz("Opuść"));
  }
}

// The directories of POZIOM01 to POZIOMnn, each with its backslash in front.
std::string Levels(int first, int last) {
  // A level adds 9 characters: the backslash, six letters and a number padded to two digits.
  std::string levels;
  for (int n = first; n <= last; ++n)
    levels += "\\POZIOM" + std::string(n < 10 ? "0" : "") + std::to_string(n);
  return levels;
}

// The widest box holds 63 characters of a line; a longer name keeps its drive and its
// file name, the directories nearest the file that fit, and "..." for the rest.
TEST_F(DialogLayoutTest, LongNameKeepsItsDriveAndFileName) {
  const std::string deep = "C:\\WAV" + Levels(1, 22) + "\\CUT.WAV";  // 204 characters
  // This is exactly at the limit: 2 for the drive, 6 * 9 = 54 for the directories and 7 for the
  // file name make 63.
  const std::string fits = "C:" + Levels(1, 6) + "\\AB.WAV";
  // Directories are kept whole, counting back from the file. For "ABC.WAV", "C:\..." takes 6
  // characters, five levels 45 and the file name 8, together 59; a sixth level would make 68, over
  // the limit of 63. A file name too long by itself keeps its last 60 characters after the dots,
  // and text that is not a path comes back unshortened even at 88 characters.
  const struct {
    const char* name;
    std::string line;
    std::string shown;
  } rows[] = {
      {"short", "C:\\WAV\\A.WAV", "C:\\WAV\\A.WAV"},
      {"63 characters", fits, fits},
      {"64 characters", "C:" + Levels(1, 6) + "\\ABC.WAV", "C:\\..." + Levels(2, 6) + "\\ABC.WAV"},
      {"204 characters", deep, "C:\\..." + Levels(18, 22) + "\\CUT.WAV"},
      {"without a drive", deep.substr(3), "..." + Levels(18, 22) + "\\CUT.WAV"},
      {"one long directory", "D:\\" + std::string(70, 'K') + "\\A.WAV", "D:\\...\\A.WAV"},
      {"a long file name: its end", "C:\\" + std::string(70, 'N'), "..." + std::string(60, 'N')},
      {"not a name", "[Nazwa programu]: " + std::string(70, 'X'),
       "[Nazwa programu]: " + std::string(70, 'X')},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ui::NameThatFits(row.line).str(), row.shown);
  }

  // In the box: the widest but one, the whole name on the mirror.
  screen_.keyboard->keys = {kEnter};
  ui::ShowErrorCode(5, "", deep);
  ASSERT_FALSE(shown_.empty());
  const Rect client{38, 211, 581, 258};
  ExpectClientArea(client);
  ExpectTextAt(shown_, 208, 211 + 12, base::Mz("Dostęp do zbioru zabroniony !"), 7);
  // Index 3 is the row of the deep name, so this check depends on the order of the table. Its 59
  // characters take 472 pixels, from 88 to 559, within the client area that ends at 581.
  ExpectTextAt(shown_, 88, 211 + 28, rows[3].shown, 7);
  ExpectButtonAt(shown_, {273, 265, 343, 285}, base::Mz("Opuść"));
  // Shortening applies to the drawn line; the console receives the full name.
  EXPECT_TRUE(Logged(fake_.console(), "mirror: " + deep));
}

TEST_F(DialogsTest, DecisionAnswers) {
  enum class Mouse { kNone, kLeftOnTak, kRightOnTak, kLeftBeside, kLeftOnLeave, kLeftOnAlways };
  struct Row {
    const char* name;
    std::uint8_t mode;
    std::vector<std::uint16_t> keys;
    Mouse mouse;
    std::uint16_t answer;
  };
  // Where an input must be ignored, Ctrl+N is queued behind it to end the dialog with 7. If Ctrl+Z
  // were accepted in mode 2, the dialog would end early, with Ctrl+N still in the queue.
  const Row rows[] = {
      {"Enter, mode 2", 2, {kEnter}, Mouse::kNone, 6},
      {"Enter, mode 3", 3, {kEnter}, Mouse::kNone, 6},
      {"Enter, mode 4", 4, {kEnter}, Mouse::kNone, 6},
      {"Esc answers Nie in mode 2", 2, {kEsc}, Mouse::kNone, 7},
      {"Esc, mode 3", 3, {kEsc}, Mouse::kNone, 10},
      {"Esc, mode 4", 4, {kEsc}, Mouse::kNone, 10},
      {"unknown mode is 2", 9, {kEsc}, Mouse::kNone, 7},
      {"Ctrl+T", 3, {kCtrlT}, Mouse::kNone, 6},
      {"Ctrl+N", 4, {kCtrlN}, Mouse::kNone, 7},
      {"Ctrl+Z, mode 4", 4, {kCtrlZ}, Mouse::kNone, 8},
      {"Ctrl+Z does nothing in mode 2", 2, {kCtrlZ, kCtrlN}, Mouse::kNone, 7},
      {"Ctrl+Z does nothing in mode 3", 3, {kCtrlZ, kCtrlN}, Mouse::kNone, 7},
      {"a plain letter does nothing", 2, {kPlainT, kCtrlN}, Mouse::kNone, 7},
      {"left click on Tak", 2, {}, Mouse::kLeftOnTak, 6},
      {"right click on Tak does nothing", 2, {kCtrlN}, Mouse::kRightOnTak, 7},
      {"left click beside the buttons", 2, {kCtrlN}, Mouse::kLeftBeside, 7},
      {"left click on Opuść", 3, {}, Mouse::kLeftOnLeave, 10},
      {"left click on Zawsze Tak", 4, {}, Mouse::kLeftOnAlways, 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    screen_.keyboard->keys.assign(row.keys.begin(), row.keys.end());
    // Modes 2 and 3 share the layout of the abort question; mode 4 is wider.
    const std::int16_t tak_x = row.mode == 4 ? 300 : row.mode == 3 ? 240 : 270;
    // Clicks come after Fresh, which replaces the input devices. The height 266 is the middle of
    // the button row, 256..276. In mode 2 "~Tak" spans 248..298, so x = 270 hits it and x = 240
    // falls just beside it.
    if (row.mouse == Mouse::kLeftOnTak) Click(tak_x, 266, 1);
    if (row.mouse == Mouse::kRightOnTak) Click(tak_x, 266, 2);
    if (row.mouse == Mouse::kLeftBeside) Click(240, 266, 1);
    if (row.mouse == Mouse::kLeftOnLeave) Click(370, 266, 1);
    if (row.mouse == Mouse::kLeftOnAlways) Click(200, 266, 1);
    EXPECT_EQ(ui::AskDecision(kAbortQuestion, "", row.mode), row.answer);
    // The answer is also left behind in CurrentEvent as a command, unlike the message boxes, which
    // leave no event.
    EXPECT_EQ(ui::CurrentEvent.kind, ui::kEventCommand);
    EXPECT_EQ(ui::CurrentEvent.code, row.answer);
    EXPECT_TRUE(screen_.keyboard->keys.empty()) << "the answer came too early";
    // A depth of zero shows that the dialog closed the window it opened.
    EXPECT_EQ(ui::windowDepth, 0);
  }
}

TEST_F(DialogsTest, MessageBoxAcknowledgement) {
  struct Row {
    const char* name;
    std::vector<std::uint16_t> keys;  // then a sentinel key
    std::optional<std::uint8_t> click_on_button, click_beside;
    bool acknowledged_first;  // before the sentinel was read
  };
  // Either mouse button acknowledges a message box, whereas a right click on a decision's button
  // does nothing.
  const Row rows[] = {
      {"Enter", {kEnter}, std::nullopt, std::nullopt, true},
      {"Esc", {kEsc}, std::nullopt, std::nullopt, true},
      {"left click on Opuść", {}, 1, std::nullopt, true},
      {"right click on Opuść", {}, 2, std::nullopt, true},
      {"a click beside it", {}, std::nullopt, 1, false},
      {"another key", {kPlainX}, std::nullopt, std::nullopt, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    screen_.keyboard->keys.assign(row.keys.begin(), row.keys.end());
    // The sentinel does not acknowledge the box itself. If the input before it does, one key stays
    // in the queue; if not, the sentinel is read as well, the queue runs dry and the ended
    // keyboard closes the box with Enter.
    screen_.keyboard->keys.push_back(kPlainT);
    if (row.click_on_button) Click(300, 266, *row.click_on_button);  // "Opuść" 277..347
    if (row.click_beside) Click(270, 266, *row.click_beside);
    // A nonzero value is planted so that the check for 0 below proves the box cleared it.
    runtime::LastFileError = 5;
    ui::ShowInfo("x", "");
    EXPECT_EQ(screen_.keyboard->keys.size(), row.acknowledged_first ? 1u : 0u);
    EXPECT_EQ(runtime::LastFileError, 0);
    EXPECT_EQ(ui::CurrentEvent.kind, ui::kEventNone);
    EXPECT_EQ(ui::CurrentEvent.code, 0);
    EXPECT_EQ(ui::windowDepth, 0);
  }
}

TEST_F(DialogsTest, ErrorCodesAndTheirTexts) {
  struct Row {
    std::int16_t code;
    base::String255 text;  // empty: the table's message
    base::String255 shown;
  };
  // Codes 2 and 103 share one message, and codes without a message, among them 0 and negative
  // ones, get a fallback. The last row shows that a text passed by the caller takes precedence
  // over the table.
  const Row rows[] = {
      {2, "", base::Mz("Nie odnaleziono zbioru")},
      {103, "", base::Mz("Nie odnaleziono zbioru")},
      {3, "", base::Mz("Nie odnaleziono scieżki")},
      {101, "", base::Mz("Błąd w zapisie dysku")},
      {215, "", base::Mz("Nieprawidłowy format zbioru")},
      {0, "", "Przepraszamy, nie ma komentarza"},
      {999, "", "Przepraszamy, nie ma komentarza"},
      {-2, "", "Przepraszamy, nie ma komentarza"},
      {2, "Inny tekst", "Inny tekst"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    // Rows 2 and 103 log identical lines, and "druga" is logged for all rows, so without clearing,
    // an entry from an earlier row could satisfy the checks.
    fake_.console().log.clear();
    screen_.keyboard->keys = {kEnter};
    if (row.text.empty()) {
      EXPECT_EQ(ui::ErrorText(row.code), row.shown);
    }
    ui::ShowErrorCode(row.code, row.text, "druga");
    const std::string mirrored = base::String255(base::Mz("mirror: Błąd: ")).str();
    EXPECT_TRUE(Logged(fake_.console(), mirrored + row.shown.str() + " !"));
    EXPECT_TRUE(Logged(fake_.console(), "mirror: druga"));
  }
}

TEST_F(DialogsTest, ClosingGivesBackPixelsViewportAndColour) {
  host::Video& screen = video();
  // The viewport and colour are set to unusual values, so a dialog that merely reset them to
  // defaults would be caught.
  screen.SetViewport({10, 20, 600, 400, true});
  screen.SetColour(3);
  const std::vector<int> before = Pixels();
  // One key per dialog, in order of opening: Enter for the information, Esc for the error, Enter
  // for the question.
  screen_.keyboard->keys = {kEnter, kEsc, kEnter};
  ui::ShowInfo("Informacja", "druga linia");
  ui::ShowError("Blad", "");
  ui::AskDecision(kAbortQuestion, "druga linia", 3);
  EXPECT_TRUE(Pixels() == before);
  const host::Viewport viewport = screen.GetViewport();
  EXPECT_EQ(viewport.x1, 10);
  EXPECT_EQ(viewport.y1, 20);
  EXPECT_EQ(viewport.x2, 600);
  EXPECT_EQ(viewport.y2, 400);
  EXPECT_EQ(screen.GetColour(), 3);
}

TEST_F(DialogsTest, QuestionOverTheProgressWindowGivesItBack) {
  ui::ProgressTotal = 100;
  ui::OpenProgress(std::string(40, 'p'), "Przerwij", 1);
  ui::UpdateProgress(30);
  // The picture must be taken before PollAbort, which leaves the abort button pressed; at this
  // point it is still at rest.
  const std::vector<int> before = Pixels();
  // The first Esc is taken by PollAbort as a request to stop, the second answers the question with
  // "~Nie", code 7.
  screen_.keyboard->keys = {kEsc, kEsc};
  ASSERT_TRUE(ui::PollAbort());
  ui::AskDecision(kAbortQuestion, "", 2);
  EXPECT_EQ(ui::CurrentEvent.code, 7);
  // What the batch does after "~Nie": the button at rest again.
  ui::ReleaseButton(ui::AbortButton);
  EXPECT_TRUE(Pixels() == before);
  // The question was drawn over the window, which shows round it.
  EXPECT_EQ(Shown(178, 215), 15);  // the question's frame
  EXPECT_EQ(Shown(140, 211), 7);   // the progress window's client area
  EXPECT_EQ(Shown(280, 289), 4);   // "Przerwij" pressed, below the question's strip
  ui::CloseProgress();
}

TEST_F(DialogsTest, WithoutOperatorTheDialogsEndOnEnter) {
  // With no keys queued and the keyboard marked as ended, reading yields Enter, so even mode 4
  // answers 6 here, not the 10 that Esc gives.
  screen_.keyboard->keys.clear();  // standard input has ended
  ui::AskDecision(kAbortQuestion, "", 4);
  EXPECT_EQ(ui::CurrentEvent.code, 6);
  ui::ShowInfo("x", "");
  EXPECT_EQ(ui::windowDepth, 0);
  EXPECT_FALSE(fake_.clock().delays.empty()) << "waiting polls let the host rest";
}

// On a machine without a screen, the metrics of an earlier graphics run still set, the
// dialogs write their lines to the text screen and take the cautious answer at once,
// touching no screen service.
TEST(DialogsWithoutScreen, WriteLinesAndTakeTheCautiousAnswer) {
  // The screen fakes are not installed on this machine, which is what makes it one without a
  // screen.
  fakes::FakeMachine fake;
  // The cell metrics are globals shared with other tests, so they are saved here and put back at
  // the end.
  const float width = ui::CellWidth, height = ui::CellHeight;
  ui::CellWidth = 6.4f;
  ui::CellHeight = 4.8f;
  struct Row {
    std::uint8_t mode;
    std::uint16_t answer;
  };
  // The answers match those of Esc in the same modes: 7 in mode 2, and 10 in modes 3 and 4.
  for (const Row row : {Row{2, 7}, Row{3, 10}, Row{4, 10}}) {
    SCOPED_TRACE(row.mode);
    EXPECT_EQ(ui::AskDecision(kAbortQuestion, "", row.mode), row.answer);
    EXPECT_EQ(ui::CurrentEvent.kind, ui::kEventCommand);
    EXPECT_EQ(ui::CurrentEvent.code, row.answer);
  }
  runtime::LastFileError = 2;
  ui::ShowErrorCode(3, "", "C:\\X");
  EXPECT_EQ(runtime::LastFileError, 0);
  // The whole list is compared, so an extra line would fail. The empty second line of a question
  // writes nothing, and the answer taken is not written either.
  const std::vector<std::string> expected{
      "Decyzja: " + kAbortQuestion.str(), "Decyzja: " + kAbortQuestion.str(),
      "Decyzja: " + kAbortQuestion.str(),
      base::String255(base::Mz("Błąd: Nie odnaleziono scieżki !")).str(), "C:\\X"};
  EXPECT_EQ(fake.console().lines, expected);
  ui::CellWidth = width;
  ui::CellHeight = height;
}

}  // namespace
