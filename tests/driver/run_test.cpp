// The whole run sequence on the fake machine: start-up, settings, an empty batch and
// the ends, normal and fatal.
#include "driver/run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/mazovia.h"
#include "driver/ini_test_support.h"
#include "driver/settings.h"
#include "fakes/fake_decoder_loader.h"
#include "fakes/fake_screen.h"
#include "runtime/exit.h"
#include "runtime/library_state.h"
#include "runtime/startup_directory.h"
#include "soundfile/sig.h"
#include "ui/input.h"

namespace {

using driver_test::IniText;

// Differs from runtime::NoIdle, so the check after the run can tell that the hook was reset.
void SomeIdleWork() {}

// Only text closed by CR LF counts as a line: "A\r\nB" gives just "A". A log line written without
// its line end therefore shows up as a missing one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Each test prepares directories and files, calls RunToExit, and then inspects what the program
// left in the fakes, which live on after the simulated exit.
class RunProgramTest : public ::testing::Test {
 protected:
  RunProgramTest() : screen_(fakes::InstallScreenFakes(fake_.machine())) {
    screen_.video->Close();  // the program starts in text mode
    screen_.vectors->table = before_;
    screen_.keyboard->ends = true;  // no operator: a waiting dialog takes Enter
    fake_.machine().decoder_loader = std::make_unique<fakes::FakeDecoderLoader>();
    // ExitProc is a global that outlives the fixture. Clearing it here gives ExpectMachinePutBack
    // a known starting state to compare with.
    runtime::ExitProc = nullptr;
  }

  // Runs the program; the fake's Exit ends it with ProcessExit.
  int RunToExit() {
    try {
      driver::RunProgram();
    } catch (const host::ProcessExit& exit) {
      // Other exceptions are not caught and fail the test by themselves.
      return exit.code;
    }
    // Returning from RunProgram is a failure in itself; the -1 also keeps the callers' comparison
    // with exit code 0 from passing.
    ADD_FAILURE() << "the program did not end through Exit";
    return -1;
  }

  std::vector<std::string> BootLog(const std::string& name) {
    // A missing log becomes empty text and so no lines, which the size checks then report.
    return Lines(fake_.dos().FileBytes(name).value_or(""));
  }

  // After every end: the driver and the vector as they were, text mode.
  void ExpectMachinePutBack() {
    EXPECT_EQ(screen_.vectors->table, before_);
    EXPECT_EQ(screen_.mouse->mask, 0);
    EXPECT_EQ(screen_.mouse->handler, nullptr);
    EXPECT_EQ(screen_.mouse->restored, screen_.mouse->state);
    EXPECT_FALSE(screen_.video->Started());
    EXPECT_EQ(runtime::ExitProc, nullptr);
  }

  // Must stay declared before screen_: members are initialized in declaration order, and screen_
  // is built from this machine.
  fakes::FakeMachine fake_;
  fakes::ScreenFakes screen_;
  const std::uint8_t before_[1024] = {};
};

// The INI sits in a directory other than the root, so the boot log, the settings and the final
// directory change can each be seen to use the start-up directory.
TEST_F(RunProgramTest, NormalEndPutsEverythingBackInTheStartupDirectory) {
  fake_.dos().AddDirectory("C:\\SRV\\RADIO");
  fake_.dos().AddDirectory("C:\\AUDIO");
  fake_.dos().AddFile("C:\\SRV\\RADIO\\DAZ_ADE2.BIN", "image");
  fake_.dos().AddFile("C:\\SRV\\RADIO\\ORVAKONW.INI",
                      IniText({"[Nazwa programu]", "Nazwa=ORVAKONWERTER", "[Konwersje]",
                               "KatZbMPG=C:\\AUDIO", "KatZbWAV=PROGRAM", "CzyOpusc=1"}));
  ASSERT_EQ(fake_.dos().ChangeDirectory("C:\\SRV\\RADIO"), 0);
  // Both globals are set to something other than their end state, so the run has to reset them for
  // the checks below to hold.
  runtime::IdleHook = SomeIdleWork;
  soundfile::SigDescriptionsEnabled = true;

  EXPECT_EQ(RunToExit(), 0);

  EXPECT_TRUE(fake_.dos().upper_memory_link);
  EXPECT_FALSE(fake_.dos().ctrl_break) << "not switched back on at the end";
  EXPECT_FALSE(soundfile::SigDescriptionsEnabled);
  EXPECT_EQ(runtime::IdleHook, &runtime::NoIdle);
  EXPECT_EQ(runtime::StartupDirectory.view(), "C:\\SRV\\RADIO");
  EXPECT_EQ(driver::Settings.Mp2Directory.view(), "C:\\AUDIO");
  const host::RgbColour grey = screen_.video->PaletteEntry(5);
  EXPECT_EQ(grey.r, 162);
  EXPECT_EQ(grey.g, 162);
  EXPECT_EQ(grey.b, 162);

  const std::vector<std::string> log = BootLog("C:\\SRV\\RADIO\\ORVABOOT.TXT");
  // An ASSERT, because the lines below index log[0] to log[4].
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], "Dostepna pamiec RAM:   512000 B");
  EXPECT_EQ(log[1], "Rozdzielczosc ekranu:  640x480");
  EXPECT_EQ(log[2], "Myszka: jest, przyciskow: 2");
  // Only the beginning is compared; the rest of the line is not fixed by this test.
  EXPECT_TRUE(log[3].starts_with("Przydzielona pamiec RAM dla biblioteki MP2")) << log[3];
  EXPECT_EQ(log[4], "Zwolniona pamiec biblioteki MPx");

  ExpectMachinePutBack();
  EXPECT_TRUE(screen_.speaker->tones.empty()) << "no error tone after a normal end";
  EXPECT_FALSE(driver_test::ConsoleShows(fake_.console(), "numer"));
  // Guards the index below: with fewer than two entries, size() - 2 would wrap around to a huge
  // unsigned number.
  ASSERT_GE(fake_.dos().log.size(), 2u);
  // Going back to the start-up directory must be the last DOS call before Exit.
  EXPECT_EQ(fake_.dos().log[fake_.dos().log.size() - 2], "ChangeDirectory C:\\SRV\\RADIO");
  EXPECT_EQ(fake_.dos().log.back(), "Exit 0");
}

// The root is kept without its backslash, "C:" for "C:\", and without an INI file the WAV
// directory takes the same form. A missing INI is reported but does not stop the run, which still
// writes the five log lines.
TEST_F(RunProgramTest, RootIsHeldAsDriveAndColonAndHoldsTheBootLog) {
  fake_.dos().AddFile("C:\\DAZ_ADE2.BIN", "image");  // starts in C:\ with no INI file
  EXPECT_EQ(RunToExit(), 0);
  EXPECT_EQ(runtime::StartupDirectory.view(), "C:");
  EXPECT_EQ(driver::Settings.WavDirectory.view(), "C:");
  EXPECT_TRUE(
      driver_test::ConsoleShows(fake_.console(), "Nie odnaleziono zbioru konfiguracyjnego"));
  EXPECT_EQ(BootLog("C:\\ORVABOOT.TXT").size(), 5u);
  EXPECT_EQ(fake_.dos().log[fake_.dos().log.size() - 2], "ChangeDirectory C:");
  // "C:" names just the drive, so changing to it leaves the current directory at the root.
  EXPECT_EQ(fake_.dos().CurrentDirectory(), "C:\\");
}

// No decoder image is added here. The fatal end still exits with code 0, so the message is what
// tells it from a normal end.
TEST_F(RunProgramTest, MissingDecoderLibraryEndsFatallyWithEverythingPutBack) {
  fake_.dos().AddDirectory("C:\\RADIO");
  ASSERT_EQ(fake_.dos().ChangeDirectory("C:\\RADIO"), 0);
  EXPECT_EQ(RunToExit(), 0);
  const std::string message(base::Mz("Nie znaleziono zbioru DAZ_ADEx.BIN"));
  const std::vector<std::string> log = BootLog("C:\\RADIO\\ORVABOOT.TXT");
  // Three start-up lines and the message make four; neither the allocation line nor the release
  // line of a normal run appears.
  ASSERT_EQ(log.size(), 4u) << "the start-up lines, no allocation line, the message";
  EXPECT_EQ(log.back(), message);
  ExpectMachinePutBack();
  // The message must come last on the console, directly after the cursor is placed, so that no
  // later output follows it.
  EXPECT_EQ(fake_.console().log.back(), message);
  EXPECT_EQ(fake_.console().log[fake_.console().log.size() - 2], "cursor 11 23");
  EXPECT_TRUE(screen_.speaker->tones.empty()) << "a fatal end sounds no tone";
}

}  // namespace
