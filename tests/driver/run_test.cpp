#include "driver/run.h"

#include <gtest/gtest.h>

#include <string>

#include "base/mazovia.h"
#include "driver/ini_test_support.h"
#include "driver/settings.h"
#include "platform/startup_directory.h"
#include "riff/library_state.h"
#include "soundfile/sound_file.h"

namespace {

using driver_test::IniText;

void SomeIdleWork() {}

// Runs the program on the fake machine; the fake's Exit ends it with ProcessExit.
int RunToExit() {
  try {
    driver::RunProgram();
  } catch (const host::ProcessExit& exit) {
    return exit.code;
  }
  ADD_FAILURE() << "the program did not end through Exit";
  return -1;
}

TEST(RunProgram, ReadsTheSettingsShowsThemAndEndsInTheStartupDirectory) {
  fakes::FakeMachine fake;
  fake.dos().AddDirectory("C:\\SRV\\RADIO");
  fake.dos().AddDirectory("C:\\AUDIO");
  fake.dos().AddFile("C:\\SRV\\RADIO\\ORVAKONW.INI",
                     IniText({"[Nazwa programu]", "Nazwa=ORVAKONWERTER", "[Konwersje]",
                              "KatZbMPG=C:\\AUDIO", "KatZbWAV=PROGRAM", "CzyKasowanieWAV=1"}));
  ASSERT_EQ(fake.dos().ChangeDirectory("C:\\SRV\\RADIO"), 0);
  riff::IdleHook = SomeIdleWork;
  soundfile::SigDescriptionsEnabled = true;

  EXPECT_EQ(RunToExit(), 0);

  EXPECT_FALSE(soundfile::SigDescriptionsEnabled);
  EXPECT_TRUE(fake.dos().upper_memory_link);

  EXPECT_EQ(platform::StartupDirectory.view(), "C:\\SRV\\RADIO");
  EXPECT_EQ(riff::IdleHook, &riff::NoIdle);
  EXPECT_EQ(driver::Settings.Mp2Directory.view(), "C:\\AUDIO");
  const std::vector<std::string> expected = {
      std::string(base::Mz("Wybrane nastawy (zbiór INI):")),
      std::string(base::Mz("Katalog zbiorów MP2:   C:\\AUDIO")),
      std::string(base::Mz("Katalog zbiorów WAV:   C:\\SRV\\RADIO")),
      std::string(base::Mz("Kasowanie zbiorów WAV: TAK")),
  };
  ASSERT_GE(fake.console().lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(fake.console().lines.begin(),
                                     fake.console().lines.begin() + expected.size()),
            expected);
  ASSERT_GE(fake.dos().log.size(), 2u);
  EXPECT_EQ(fake.dos().log[fake.dos().log.size() - 2], "ChangeDirectory C:\\SRV\\RADIO");
  EXPECT_EQ(fake.dos().log.back(), "Exit 0");
}

TEST(RunProgram, RootIsHeldAsDriveAndColon) {
  fakes::FakeMachine fake;  // starts in C:\ with no INI file
  EXPECT_EQ(RunToExit(), 0);
  EXPECT_EQ(platform::StartupDirectory.view(), "C:");
  EXPECT_EQ(driver::Settings.WavDirectory.view(), "C:");
  EXPECT_TRUE(driver_test::ConsoleShows(fake.console(), "Nie odnaleziono zbioru konfiguracyjnego"));
  EXPECT_TRUE(driver_test::ConsoleShows(fake.console(), base::Mz("Kasowanie zbiorów WAV: NIE")));
  EXPECT_EQ(fake.dos().log[fake.dos().log.size() - 2], "ChangeDirectory C:");
  EXPECT_EQ(fake.dos().CurrentDirectory(), "C:\\");
}

}  // namespace
