// Shared by the sound-file tests: an in-memory machine with the library's state reset,
// and byte builders for the files of each kind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fakes/fake_machine.h"
#include "riff/description.h"
#include "riff/file_layer.h"
#include "soundfile/sound_file.h"

namespace sound_test {

inline std::string Le16(std::uint16_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

inline std::string Le32(std::int64_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return Le16(static_cast<std::uint16_t>(v)) + Le16(static_cast<std::uint16_t>(v >> 16));
}

inline std::int32_t ReadLe32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes.at(at + i));
  return static_cast<std::int32_t>(v);
}

inline std::string Bytes(std::initializer_list<std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A chunk with its size and a pad byte when the size is odd.
inline std::string Chunk(std::string_view code, std::string_view data) {
  std::string out = std::string(code) + Le32(static_cast<std::int64_t>(data.size()));
  out += data;
  if (data.size() % 2) out += '\0';
  return out;
}

// The 16-byte body of a PCM format chunk.
inline std::string FormatBody(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits = 16,
                              std::uint16_t tag = 1) {
  return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * channels * bits / 8) +
         Le16(static_cast<std::uint16_t>(channels * bits / 8)) + Le16(bits);
}

// "RIFF", form size (length - 8), "WAVE", the chunks.
inline std::string Riff(std::string_view chunks) {
  return "RIFF" + Le32(static_cast<std::int64_t>(chunks.size() + 4)) + "WAVE" + std::string(chunks);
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
    riff::IoResult();
    riff::LastFileError = 0;
    riff::OpenMode = 2;
    riff::IdleHook = riff::NoIdle;
    soundfile::SigDescriptionsEnabled = false;
    riff::ClearDescription(riff::CurrentDescription);
    fake.dos().AddDirectory("C:\\SND");
  }
  void TearDown() override {
    EXPECT_EQ(riff::FileGuardDepth(), 0);
    EXPECT_EQ(fake.dos().OpenHandles(), 0);
    EXPECT_EQ(riff::OpenMode, 2);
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
