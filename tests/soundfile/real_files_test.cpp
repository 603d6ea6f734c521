// A WAV written through the Linux host, checked by independent tools when they are
// installed.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "fakes/fake_machine.h"
#include "host/linux/linux_dos.h"
#include "riff/description.h"
#include "runtime/file_layer.h"
#include "soundfile/sound_file.h"

namespace {

// The shell's "command -v" exits with 0 only when it finds the tool; its output is discarded to
// keep the test log readable.
bool HaveTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns what the command prints, or an empty string when the pipe cannot be opened. The
// command's exit status is dropped, so callers judge by the text alone.
std::string Output(const std::string& command) {
  std::string output;
  // pclose as the deleter closes the pipe on every return and is not called for a null pointer.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return output;
  std::array<char, 256> chunk;
  while (fgets(chunk.data(), chunk.size(), pipe.get())) output += chunk.data();
  return output;
}

// Maps drive C: to a fresh temporary directory, so the file layer writes real files that outside
// programs can open.
class RealFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zarysek-sound-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so afterwards the pattern is the name of the new
    // directory.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory = pattern;
    fake.machine().dos = std::make_unique<host::LinuxDos>(
        host::DriveTable{{'C', directory}}, directory, std::vector<std::string>{"zarysek"});
    runtime::IoResult();
    // Mode 2 is read and write; WriteToneWav needs it to write through a file opened with Reset.
    runtime::OpenMode = 2;
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  // A 0.1 s 440 Hz stereo tone at 22050 Hz, completed with the default description.
  void WriteToneWav() {
    // Only the path and rate are set here; the two channels the tests expect come from the WAV
    // defaults.
    soundfile::SoundFileRecord r;
    soundfile::FillSoundFileDefaults(r, soundfile::kWavDefaults);
    r.Path = "C:\\TONE.WAV";
    r.SampleRate = 22050;
    soundfile::CreateSoundFile(r);
    ASSERT_EQ(runtime::LastFileError, 0);
    std::string pcm;
    // 2205 stereo frames of 4 bytes make 8820 bytes. BlockWrite takes a 16-bit count, so a single
    // call could carry 16383 frames at the most.
    for (int i = 0; i < 2205; ++i) {
      const auto v = static_cast<std::int16_t>(8000 * std::sin(i * 2 * 3.14159265 * 440 / 22050));
      for (int channel = 0; channel < 2; ++channel) {
        // WAV samples are stored low byte first.
        pcm += static_cast<char>(v & 0xFF);
        pcm += static_cast<char>((v >> 8) & 0xFF);
      }
    }
    runtime::DataFile file;
    runtime::Assign(file, "C:\\TONE.WAV");
    runtime::Reset(file, 1);
    // The samples start right behind the 44-byte header that CreateSoundFile wrote.
    runtime::Seek(file, 44);
    runtime::BlockWrite(file, pcm.data(), static_cast<std::uint16_t>(pcm.size()));
    runtime::Close(file);
    ASSERT_EQ(runtime::IoResult(), 0);
    // The counts must be in the record before CompleteSoundFile is called: 8820 bytes are 4410
    // words over both channels.
    r.DataWords = static_cast<std::int32_t>(pcm.size() / 2);
    r.TotalWords = r.HeaderWords + r.DataWords;
    soundfile::CompleteSoundFile(r);
    ASSERT_EQ(runtime::LastFileError, 0);
  }

  fakes::FakeMachine fake;
  std::string directory;
};

TEST_F(RealFilesTest, FfprobeReadsTheFormatAndTheListInfo) {
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  WriteToneWav();
  const std::string path = directory + "/TONE.WAV";
  const std::string out = Output(
      "ffprobe -v error -show_entries stream=sample_rate,channels,codec_name"
      ":format_tags=comment,date -of default=noprint_wrappers=1 '" +
      path + "' 2>&1");
  EXPECT_NE(out.find("codec_name=pcm_s16le"), std::string::npos) << out;
  EXPECT_NE(out.find("sample_rate=22050"), std::string::npos) << out;
  EXPECT_NE(out.find("channels=2"), std::string::npos) << out;
  // The default title reaches ffprobe as the comment tag of the LIST INFO chunk.
  EXPECT_NE(out.find("TAG:comment=Bez opisu"), std::string::npos) << out;
  EXPECT_NE(out.find("TAG:date=" + riff::TodayText().str()), std::string::npos) << out;
}

TEST_F(RealFilesTest, SoxAcceptsTheFile) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
  WriteToneWav();
  const std::string out = Output("sox --i '" + directory + "/TONE.WAV' 2>&1");
  EXPECT_NE(out.find("Sample Rate    : 22050"), std::string::npos) << out;
  EXPECT_NE(out.find("Channels       : 2"), std::string::npos) << out;
  // sox counts samples per channel, so this is the number of frames and not the 4410 words.
  EXPECT_NE(out.find("2205 samples"), std::string::npos) << out;
  EXPECT_NE(out.find("16-bit Signed Integer PCM"), std::string::npos) << out;
  // sox reports warnings on stderr, so this check depends on the 2>&1 in the command.
  EXPECT_EQ(out.find("WARN"), std::string::npos) << out;
}

}  // namespace
