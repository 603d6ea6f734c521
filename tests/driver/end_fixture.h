// Shared set-up of the start-up and end tests: a fake machine in text mode with a
// two-button mouse, the start-up directory C:\AUDIO, and an exit procedure that was in
// force before the program's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run.h"
#include "fakes/fake_machine.h"
#include "fakes/fake_screen.h"
#include "host/machine.h"
#include "runtime/exit.h"
#include "runtime/startup_directory.h"
#include "ui/graphics.h"
#include "ui/input.h"

namespace end_test {

inline constexpr char kBootLog[] = "C:\\AUDIO\\ORVABOOT.TXT";

inline bool earlier_procedure_ran = false;
inline void EarlierProcedure() {
  earlier_procedure_ran = true;
}

class EndTest : public ::testing::Test {
 protected:
  EndTest() : screen_(fakes::InstallScreenFakes(fake_.machine())) {
    screen_.video->Close();  // text mode, as before the start-up diagnostics
    screen_.vectors->table = before_;
    fake_.dos().AddDirectory("C:\\AUDIO");
    runtime::StartupDirectory = "C:\\AUDIO";
    runtime::ExitProc = EarlierProcedure;
    runtime::SavedExitProc = nullptr;
    earlier_procedure_ran = false;
    ui::Mouse = {};
    driver::InstallProgramHooks();
  }
  ~EndTest() override {
    ui::RestoreGlyphVector();  // a test that did not end leaves no vector behind
    runtime::ExitProc = nullptr;
    runtime::SavedExitProc = nullptr;
  }

  // Runs `end`, which must end the process; its exit code.
  template <typename End>
  int ExitCodeOf(End end) {
    try {
      end();
    } catch (const host::ProcessExit& exit) {
      return exit.code;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }

  std::vector<std::string> BootLog() {
    std::vector<std::string> lines;
    const std::string text = fake_.dos().FileBytes(kBootLog).value_or("");
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }

  // What every end leaves: text mode, the vector and the mouse driver as they were.
  void ExpectMachinePutBack() {
    EXPECT_FALSE(screen_.video->Started());
    EXPECT_EQ(screen_.vectors->table, before_);
    EXPECT_EQ(screen_.mouse->mask, 0);
    EXPECT_EQ(screen_.mouse->handler, nullptr);
    EXPECT_FALSE(earlier_procedure_ran) << "an earlier exit procedure must not run";
  }

  fakes::FakeMachine fake_;
  fakes::ScreenFakes screen_;
  const std::uint8_t before_[1024] = {};
};

}  // namespace end_test
