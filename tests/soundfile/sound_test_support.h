// Shared by the sound-file tests: an in-memory machine with the library's state reset,
// and byte builders for the files of each kind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fakes/fake_machine.h"
#include "riff/description.h"
#include "runtime/file_layer.h"
#include "soundfile/sig.h"
#include "soundfile/sound_file.h"
#include "support/bytes.h"
#include "ui/message_box.h"

namespace sound_test {

using support::Chunk;
using support::Le16;
using support::Le32;
using support::ReadLe32;
using support::Riff;

inline std::string Bytes(std::initializer_list<std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The 16-byte body of a PCM format chunk.
inline std::string FormatBody(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits = 16,
                              std::uint16_t tag = 1) {
  return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * channels * bits / 8) +
         Le16(static_cast<std::uint16_t>(channels * bits / 8)) + Le16(bits);
}

// A canonical 44-byte-header WAV whose data chunk claims `data_length` bytes and holds
// `audio` bytes.
inline std::string CanonicalWav(std::uint32_t rate, std::uint16_t channels,
                                std::uint32_t data_length, std::string_view audio = {}) {
  return "RIFF" + Le32(36 + data_length) + "WAVE" + Chunk("fmt ", FormatBody(rate, channels)) +
         "data" + Le32(data_length) + std::string(audio);
}

// The library's state as the program starts it, and a clean machine for every test.
class SoundFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::IoResult();
    runtime::LastFileError = 0;
    runtime::OpenMode = 2;
    runtime::IdleHook = runtime::NoIdle;
    runtime::ErrorBoxHook = ui::ShowErrorCode;
    soundfile::SigDescriptionsEnabled = false;
    riff::ClearDescription(riff::CurrentDescription);
    fake.dos().AddDirectory("C:\\SND");
  }
  void TearDown() override {
    EXPECT_EQ(runtime::FileGuardDepth(), 0);
    EXPECT_EQ(fake.dos().OpenHandles(), 0);
    EXPECT_EQ(runtime::OpenMode, 2);
    soundfile::SigDescriptionsEnabled = false;
  }
  std::string File(std::string_view name) { return fake.dos().FileBytes(name).value_or("<none>"); }
  // A record with every field set to a marker, to see what a routine leaves alone.
  static soundfile::SoundFileRecord Marked(std::string_view path) {
    soundfile::SoundFileRecord r;
    soundfile::FillSoundFileDefaults(r, soundfile::kWavDefaults);
    r.Path = path;
    r.Kind = static_cast<soundfile::FileKind>(99);
    r.FormatTag = 7;
    r.FormatLength = 77;
    r.BitsPerSample = 7;
    r.StartWords = 7777;
    r.MpsValue = 4321;
    r.MpsKey = 9;
    r.CueTimes.fill(1234);
    return r;
  }

  fakes::FakeMachine fake;
};

}  // namespace sound_test
