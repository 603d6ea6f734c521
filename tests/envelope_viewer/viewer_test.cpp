// The envelope viewer run as a user runs it, on synthetic envelopes and WAV files: the
// picture read back pixel by pixel, and damaged input refused with its reason and no
// picture.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "envelope_viewer/envelope_picture.h"
#include "host/emulation/png_file.h"
#include "support/bytes.h"

namespace {

namespace fs = std::filesystem;
using support::Le16;
using support::Le32;
using viewer::Rgb;

constexpr std::uint32_t kRate = 8000;  // blocks of 80 frames
constexpr std::uint32_t kBlock = kRate / 100;

// 100 blocks of silence, 100 at full scale, then 100 rising from 0 to 127.
std::vector<std::uint8_t> Peaks() {
  std::vector<std::uint8_t> peaks(100, 0);
  peaks.insert(peaks.end(), 100, 127);
  for (int i = 0; i < 100; ++i) peaks.push_back(static_cast<std::uint8_t>(i * 127 / 99));
  return peaks;
}

struct ObwFields {
  std::string code = "levl";
  std::int64_t chunk_size = -1;  // -1: the real one
  std::uint32_t point_format = 1;
  std::uint32_t block_size = kBlock;
  std::int64_t peak_frames = -1;  // -1: one more than the peaks
};

std::string Obw(const std::vector<std::uint8_t>& peaks, const ObwFields& f = {}) {
  const auto count = static_cast<std::uint32_t>(peaks.size());
  std::string s = f.code +
                  Le32(f.chunk_size < 0 ? 120 + count : static_cast<std::uint32_t>(f.chunk_size)) +
                  Le32(0) + Le32(f.point_format) + Le32(1) + Le32(f.block_size) + Le32(1) +
                  Le32(f.peak_frames < 0 ? count + 1 : static_cast<std::uint32_t>(f.peak_frames)) +
                  Le32(0xFFFFFFFF) + Le32(128) + std::string(88, '\0');
  return s + std::string(peaks.begin(), peaks.end());
}

// A mono 16-bit WAV whose every block's highest sample gives that peak.
std::string Wav(const std::vector<std::uint8_t>& peaks, std::uint32_t rate = kRate,
                std::int64_t claimed = -1) {
  std::string pcm;
  for (const std::uint8_t peak : peaks)
    for (std::uint32_t i = 0; i < rate / 100; ++i) {
      const int top = peak * 256 + 128;
      pcm += Le16(static_cast<std::uint16_t>(i == 7 ? top : top / 2 - 9000));
    }
  const auto length =
      claimed < 0 ? static_cast<std::uint32_t>(pcm.size()) : static_cast<std::uint32_t>(claimed);
  return "RIFF" + Le32(36 + length) + "WAVEfmt " + Le32(16) + Le16(1) + Le16(1) + Le32(rate) +
         Le32(rate * 2) + Le16(2) + Le16(16) + "data" + Le32(length) + pcm;
}

class Viewer : public ::testing::Test {
 protected:
  Viewer() {
    std::string pattern = (fs::temp_directory_path() / "zarysek-viewer-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    dir_ = pattern;
  }
  ~Viewer() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  // Runs zarysek-envelope with the arguments; its exit code, and what it wrote to
  // standard output and standard error.
  int Run(const std::vector<std::string>& arguments) {
    std::string command = std::string(ZARYSEK_BIN_DIR) + "/zarysek-envelope";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " >'" + (dir_ / "out.txt").string() + "' 2>'" + (dir_ / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    output_ = Read(dir_ / "out.txt");
    error_ = Read(dir_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  viewer::Picture Picture() const {
    viewer::Picture picture;
    EXPECT_TRUE(
        host::ReadPng((dir_ / "X.PNG").string(), picture.width, picture.height, picture.rgb));
    return picture;
  }

  std::string Png() const { return (dir_ / "X.PNG").string(); }

  fs::path dir_;
  std::string output_;
  std::string error_;
};

// The middle column of peak `i` among `count`.
int ColumnOf(int i, int count) {
  return viewer::kPlotLeft + (2 * i + 1) * viewer::kPlotWidth / (2 * count);
}

bool IsBar(Rgb c) {
  return c == viewer::kObwColour || c == viewer::kWavColour || c == viewer::kWavEdge;
}

// Rows of bar colour standing on the axis in column x.
int BarHeight(const viewer::Picture& picture, int x) {
  int height = 0;
  while (viewer::kPlotBottom - 1 - height >= 0 &&
         IsBar(picture.At(x, viewer::kPlotBottom - 1 - height)))
    ++height;
  return height;
}

void ExpectSilenceFullScaleAndRamp(const viewer::Picture& picture, Rgb top_row) {
  ASSERT_EQ(picture.width, viewer::kPictureWidth);
  ASSERT_EQ(picture.height, viewer::kPictureHeight);
  for (const int i : {0, 10, 50, 99}) {
    SCOPED_TRACE("silent block " + std::to_string(i));
    const int x = ColumnOf(i, 300);
    for (int y = viewer::kPlotTop; y < viewer::kPlotBottom; ++y)
      ASSERT_FALSE(IsBar(picture.At(x, y)));
  }
  for (const int i : {100, 150, 199}) {
    SCOPED_TRACE("full-scale block " + std::to_string(i));
    const int x = ColumnOf(i, 300);
    EXPECT_EQ(picture.At(x, viewer::kPlotTop - 1), viewer::kFrame);
    EXPECT_EQ(picture.At(x, viewer::kPlotTop), top_row);
    EXPECT_EQ(picture.At(x, viewer::kPlotTop + 1), viewer::kObwColour);
    EXPECT_EQ(picture.At(x, viewer::kPlotBottom - 1), viewer::kObwColour);
    EXPECT_EQ(picture.At(x, viewer::kPlotBottom), viewer::kInk) << "the axis";
  }
  int previous = 0;
  for (int i = 210; i < 300; i += 10) {
    SCOPED_TRACE("ramp block " + std::to_string(i));
    const int height = BarHeight(picture, ColumnOf(i, 300));
    EXPECT_GT(height, previous);
    EXPECT_EQ(height, (i - 200) * 127 / 99 * viewer::kLevelHeight);
    previous = height;
  }
}

TEST_F(Viewer, EnvelopeIsEmptyWhereSilentFullAtFullScaleAndRisesAlongTheRamp) {
  const fs::path obw = Put("X.OBW", Obw(Peaks()));
  ASSERT_EQ(Run({obw.string(), "-o", Png()}), 0) << error_;
  EXPECT_EQ(error_, "");
  ExpectSilenceFullScaleAndRamp(Picture(), viewer::kObwColour);
}

TEST_F(Viewer, TheWavsOwnPeaksLieUnderTheEnvelopeAndShowWhereTheyDiffer) {
  const fs::path obw = Put("X.OBW", Obw(Peaks()));
  std::vector<std::uint8_t> other = Peaks();
  for (int i = 20; i < 30; ++i) other[i] = 100;  // sound where the envelope says silence
  const fs::path same = Put("SAME.WAV", Wav(Peaks()));
  const fs::path differs = Put("OTHER.WAV", Wav(other));

  ASSERT_EQ(Run({obw.string(), same.string(), "-o", Png()}), 0) << error_;
  EXPECT_EQ(output_, "X.OBW: 300 peaks, the WAV's 300; 0 differ\n");
  // Lying on each other: the WAV's top edge over the envelope's bar, nothing else of it.
  const viewer::Picture picture = Picture();
  ExpectSilenceFullScaleAndRamp(picture, viewer::kWavEdge);
  EXPECT_EQ(picture.At(ColumnOf(250, 300), viewer::kPlotBottom - 1), viewer::kObwColour);

  ASSERT_EQ(Run({"-o", Png(), obw.string(), differs.string()}), 0) << error_;
  EXPECT_EQ(output_, "X.OBW: 300 peaks, the WAV's 300; 10 differ\n");
  const viewer::Picture differing = Picture();
  const int x = ColumnOf(25, 300);
  EXPECT_EQ(differing.At(x, viewer::kPlotBottom - 100 * viewer::kLevelHeight), viewer::kWavEdge);
  EXPECT_EQ(differing.At(x, viewer::kPlotBottom - 1), viewer::kWavColour);
}

TEST_F(Viewer, BadInputIsRefusedWithItsReasonAndNoPicture) {
  const std::vector<std::uint8_t> peaks = Peaks();
  std::vector<std::uint8_t> too_high = peaks;
  too_high[42] = 200;
  const std::string whole = Obw(peaks);
  struct Row {
    const char* name;
    std::string obw;
    std::string wav;  // empty: none given
    const char* reason;
  };
  const Row rows[] = {
      {"a RIFF file", Wav(peaks), "", "X.OBW: not a levl chunk: it begins with \"RIFF\""},
      {"header cut short", whole.substr(0, 60), "",
       "X.OBW: cut short: 60 bytes, its header alone takes 128"},
      {"peaks cut short", whole.substr(0, 400), "",
       "X.OBW: cut short: its header gives 428 bytes, the file holds 400"},
      {"peak frames past the peaks", Obw(peaks, {.peak_frames = 400}), "",
       "X.OBW: cut short: its header counts 400 peak frames"},
      {"peak frames short of the peaks", Obw(peaks, {.peak_frames = 20}), "",
       "X.OBW: damaged: its header counts 20 peak frames"},
      {"no peak frames", Obw(peaks, {.peak_frames = 0}), "",
       "X.OBW: damaged: its header counts 0 peak frames"},
      {"unfinished", Obw({}, {.chunk_size = 0, .peak_frames = 0}), "",
       "X.OBW: unfinished: its size field is 0"},
      {"two bytes per point", Obw(peaks, {.point_format = 2}), "",
       "X.OBW: not an envelope of one peak byte per block (point format 2"},
      {"block size 0", Obw(peaks, {.block_size = 0}), "", "X.OBW: damaged: a block size of 0"},
      {"a peak above full scale", Obw(too_high), "",
       "X.OBW: damaged: peak 42 is 200, above the 127 of full scale"},
      {"a WAV of another rate", whole, Wav(peaks, 44100),
       "W.WAV: recorded at 44100 Hz, which gives blocks of 441 frames; the envelope's blocks "
       "are 80 frames"},
      {"a WAV cut short", whole, Wav(peaks, kRate, 48800),
       "W.WAV: cut short: its data chunk gives 48800 bytes, the file holds 48000"},
      {"not a WAV", whole, whole, "W.WAV: not a RIFF WAVE file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> arguments{Put("X.OBW", row.obw).string()};
    if (!row.wav.empty()) arguments.push_back(Put("W.WAV", row.wav).string());
    arguments.insert(arguments.end(), {"-o", Png()});
    EXPECT_EQ(Run(arguments), 1);
    EXPECT_NE(error_.find(row.reason), std::string::npos) << error_;
    EXPECT_FALSE(fs::exists(Png())) << "no picture";
    EXPECT_FALSE(fs::exists(Png() + ".part"));
  }
  EXPECT_EQ(Run({(dir_ / "MISSING.OBW").string(), "-o", Png()}), 1);
  EXPECT_NE(error_.find("MISSING.OBW: cannot be read: No such file or directory"),
            std::string::npos)
      << error_;
  for (const std::vector<std::string>& usage : {std::vector<std::string>{"X.OBW"},
                                                {"-o", Png()},
                                                {"A.OBW", "B.WAV", "C", "-o", Png()},
                                                {"X.OBW", "-q", "-o", Png()}}) {
    EXPECT_EQ(Run(usage), 2);
    EXPECT_NE(error_.find("Usage: zarysek-envelope FILE.OBW [FILE.WAV] -o FILE.PNG"),
              std::string::npos);
  }
  EXPECT_FALSE(fs::exists(Png()));
}

// The README's envelope is the picture the build's demo step draws; after a change that is
// meant, `tools/envelope-picture build docs/screenshots/envelope.png` takes it again.
TEST(ViewerReadme, EnvelopePictureIsWhatTheDemoStepDraws) {
  viewer::Picture drawn;
  viewer::Picture shown;
  ASSERT_TRUE(host::ReadPng(std::string(ZARYSEK_BIN_DIR) + "/../demo-envelope/MONO32.png",
                            drawn.width, drawn.height, drawn.rgb));
  ASSERT_TRUE(host::ReadPng(std::string(ZARYSEK_SOURCE_DIR) + "/docs/screenshots/envelope.png",
                            shown.width, shown.height, shown.rgb));
  EXPECT_EQ(drawn.width, shown.width);
  EXPECT_EQ(drawn.height, shown.height);
  EXPECT_TRUE(drawn.rgb == shown.rgb) << "docs/screenshots/envelope.png is out of date";
}

TEST(ViewerAxis, TimesAreMinutesAndSeconds) {
  EXPECT_EQ(viewer::TimeLabel(0, false), "0:00");
  EXPECT_EQ(viewer::TimeLabel(12340, false), "20:34");
  EXPECT_EQ(viewer::TimeLabel(75, true), "0:07.5");
  EXPECT_EQ(viewer::TimeLabel(36000 * 2, false), "120:00");
}

}  // namespace
