// The start-up diagnostics on the fake machine: the order of the steps, the three boot
// log lines, and the graphics start that fails.
#include "driver/diagnostics.h"

#include <memory>

#include "driver/end_fixture.h"
#include "driver/error_exit.h"
#include "host/emulation/framebuffer.h"
#include "runtime/library_state.h"
#include "ui/glyphs.h"

namespace {

using end_test::EndTest;

// An idle procedure with its own address: the later check for runtime::NoIdle passes only if
// start-up replaced this hook.
void SomeIdleWork() {}

class DiagnosticsTest : public EndTest {};

// The fixture leaves EarlierProcedure in ExitProc and null in SavedExitProc, so the first two
// checks show the earlier procedure being moved aside, not dropped.
TEST_F(DiagnosticsTest, StartsThePlatformAndLogsWhatItFound) {
  runtime::IdleHook = SomeIdleWork;
  driver::StartupDiagnostics();

  EXPECT_EQ(runtime::ExitProc, &driver::ErrorExitProcedure);
  EXPECT_EQ(runtime::SavedExitProc, &end_test::EarlierProcedure);
  EXPECT_FALSE(fake_.dos().ctrl_break);
  EXPECT_TRUE(screen_.video->Started());
  EXPECT_EQ(screen_.vectors->table, ui::UpperGlyphTable.data());
  EXPECT_EQ(runtime::IdleHook, &runtime::NoIdle);
  EXPECT_NE(screen_.mouse->handler, nullptr);
  // The whole log is compared, so a boot log line that also reached the console would fail here.
  EXPECT_EQ(fake_.console().log, std::vector<std::string>{"clear"}) << "the text screen";
  // BootLog splits at CR LF, so a last line without its terminator would be missing from this
  // list.
  EXPECT_EQ(BootLog(), (std::vector<std::string>{"Dostepna pamiec RAM:   512000 B",
                                                 "Rozdzielczosc ekranu:  640x480",
                                                 "Myszka: jest, przyciskow: 2"}));
}

TEST_F(DiagnosticsTest, MemoryAndMouseLinesFollowWhatTheMachineHas) {
  struct Row {
    const char* name;
    std::uint64_t free;
    bool driver;   // a mouse driver is installed at all
    bool answers;  // its reset answers
    std::uint16_t buttons;
    const char* memory_line;
    const char* mouse_line;
  };
  // The number is right-aligned in eight places after one space: 512000 gets two more spaces, 640
  // gets five, and the nine digits of 123456789 overrun the field without being cut. In the third
  // row the driver has two buttons set, but the line must say 0 because its reset does not answer.
  const Row rows[] = {
      {"small heap, three buttons", 640, true, true, 3, "Dostepna pamiec RAM:      640 B",
       "Myszka: jest, przyciskow: 3"},
      {"nine digits are written in full", 123456789, true, true, 2,
       "Dostepna pamiec RAM: 123456789 B", "Myszka: jest, przyciskow: 2"},
      {"a driver without a mouse", 512000, true, false, 2, "Dostepna pamiec RAM:   512000 B",
       "Myszka: nie ma, przyciskow: 0"},
      {"no mouse driver (last: it goes for good)", 512000, false, false, 0,
       "Dostepna pamiec RAM:   512000 B", "Myszka: nie ma, przyciskow: 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Without the old file, the count of three below covers this row's lines alone.
    fake_.dos().Delete(end_test::kBootLog);
    fake_.dos().mem_avail = row.free;
    if (row.driver) {
      screen_.mouse->present = row.answers;
      screen_.mouse->buttons = row.buttons;
    } else {
      // Nothing puts the driver back into the machine, so a row that needs one cannot follow this
      // one.
      fake_.machine().mouse.reset();
    }
    // Clears what the previous row's start-up found, so a row without a mouse cannot pass or fail
    // on old state.
    ui::Mouse = {};
    driver::StartupDiagnostics();
    const std::vector<std::string> log = BootLog();
    // Stops the test before the indexing below could run past a short log.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], row.memory_line);
    EXPECT_EQ(log[2], row.mouse_line);
    // The fixture's destructor restores the vector once, after the last row; each pass has to undo
    // its own before the next start-up.
    ui::RestoreGlyphVector();
  }
}

// A window that cannot be opened fails the graphics start.
class NoWindow : public host::Presenter {
 public:
  // This refusal is what makes the graphics start fail.
  bool Open() override { return false; }
  void Close() override {}
  bool ServeEvents() override { return false; }
  void Present(const host::Framebuffer&) override {}
};

TEST_F(DiagnosticsTest, GraphicsThatCannotStartEndFatallyBeforeTheScreenLine) {
  fake_.machine().video = std::make_unique<host::Framebuffer>(
      screen_.vectors, "", std::make_unique<NoWindow>(), host::Presentation::kWindow);
  // The exit code is 0 even for a fatal end. A start-up that returned would give -1 and a failure
  // from ExitCodeOf.
  EXPECT_EQ(ExitCodeOf([] { driver::StartupDiagnostics(); }), 0);
  const std::string message = "Nie mozna uruchomic trybu graficznego !";
  EXPECT_EQ(BootLog(), (std::vector<std::string>{"Dostepna pamiec RAM:   512000 B", message}));
  // Counting the sets is stricter than comparing the table, which would also match after a change
  // and a restore.
  EXPECT_EQ(screen_.vectors->sets, 0) << "the vector was never changed";
  EXPECT_TRUE(screen_.mouse->calls.empty()) << "the mouse was never started";
  EXPECT_EQ(runtime::ExitProc, &end_test::EarlierProcedure);
  EXPECT_FALSE(end_test::earlier_procedure_ran);
  EXPECT_EQ(fake_.console().lines, std::vector<std::string>{message});
}

}  // namespace
