// The envelope viewer run as a user runs it, on synthetic envelopes and WAV files: the
// picture read back pixel by pixel, damaged input and inputs that are no files refused
// with their reason and no picture, and a picture's name that holds anything but a
// regular file left as it is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "envelope_viewer/envelope_picture.h"
#include "host/emulation/font8x8.h"
#include "host/emulation/png_file.h"
#include "support/bytes.h"
#include "ui/glyphs.h"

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

#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kMemoryCap = "";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr const char* kMemoryCap = "";
#else
constexpr const char* kMemoryCap = "ulimit -v 131072; ";
#endif
#else
constexpr const char* kMemoryCap = "ulimit -v 131072; ";
#endif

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

  // Runs zarysek-envelope with the arguments, in the directory; its exit code, and what it wrote to
  // standard output and standard error. Every run has 128 MiB of address space (not
  // under the address sanitizer, which reserves far more): an input read whole, or a
  // size trusted before it is checked, ends in a failed allocation, not in exit code 1.
  // A run that waits (on a FIFO, an endless device) is ended after a minute and fails.
  int Run(const std::vector<std::string>& arguments) {
    std::string command = "cd '" + dir_.string() + "' && " + kMemoryCap + "timeout 60 " +
                          ZARYSEK_BIN_DIR + "/zarysek-envelope";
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

  // The names in the directory, sorted: what a run left.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
      if (entry.path().filename() != "out.txt" && entry.path().filename() != "err.txt")
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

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

// The first column that peak `i` among `count` (fewer than the columns) covers.
int FirstColumnOf(int i, int count) {
  return viewer::kPlotLeft + (i * viewer::kPlotWidth + count - 1) / count;
}

bool Marked(const viewer::Picture& picture, int x) {
  return picture.At(x, viewer::kMarkTop) == viewer::kDifferMark &&
         picture.At(x, viewer::kMarkTop + viewer::kMarkHeight - 1) == viewer::kDifferMark;
}

TEST_F(Viewer, TheWavsOwnPeaksLieUnderTheEnvelopeAndShowWhereTheyDiffer) {
  const fs::path obw = Put("X.OBW", Obw(Peaks()));
  std::vector<std::uint8_t> other = Peaks();
  for (int i = 20; i < 30; ++i) other[i] = 100;  // sound where the envelope says silence
  const fs::path same = Put("SAME.WAV", Wav(Peaks()));
  const fs::path differs = Put("OTHER.WAV", Wav(other));

  ASSERT_EQ(Run({obw.string(), same.string(), "-o", Png()}), 0) << error_;
  EXPECT_EQ(output_, "X.OBW: 300 peaks, the WAV's 300; 0 differ\n");
  EXPECT_EQ(error_, "");
  // Lying on each other: the WAV's top edge over the envelope's bar, nothing else of it,
  // and no column marked.
  const viewer::Picture picture = Picture();
  ExpectSilenceFullScaleAndRamp(picture, viewer::kWavEdge);
  EXPECT_EQ(picture.At(ColumnOf(250, 300), viewer::kPlotBottom - 1), viewer::kObwColour);
  for (int x = viewer::kPlotLeft; x < viewer::kPlotLeft + viewer::kPlotWidth; ++x) {
    ASSERT_FALSE(Marked(picture, x)) << x;
    ASSERT_NE(picture.At(x, viewer::kPlotTop), viewer::kDifferTint) << x;
  }

  // They differ: the picture is drawn all the same, the count goes to standard error and
  // the exit code says so.
  ASSERT_EQ(Run({"-o", Png(), obw.string(), differs.string()}), 1) << error_;
  EXPECT_EQ(output_, "");
  EXPECT_EQ(error_, "zarysek-envelope: X.OBW: 300 peaks, the WAV's 300; 10 differ\n");
  const viewer::Picture differing = Picture();
  const int x = ColumnOf(25, 300);
  EXPECT_EQ(differing.At(x, viewer::kPlotBottom - 100 * viewer::kLevelHeight), viewer::kWavEdge);
  EXPECT_EQ(differing.At(x, viewer::kPlotBottom - 1), viewer::kWavColour);
  // Every column of peaks 20 to 29 tinted above its bars, its mark one column wider on
  // each side; no other column.
  const int first = FirstColumnOf(20, 300);
  const int end = FirstColumnOf(30, 300);
  for (int column = viewer::kPlotLeft; column < viewer::kPlotLeft + viewer::kPlotWidth; ++column) {
    SCOPED_TRACE("column " + std::to_string(column));
    const bool inside = column >= first && column < end;
    EXPECT_EQ(differing.At(column, viewer::kPlotTop) == viewer::kDifferTint, inside);
    EXPECT_EQ(Marked(differing, column), column >= first - 1 && column < end + 1);
  }
}

// A verifier's cases: one peak wrong among many, and an envelope shorter than its WAV
// (the peaks past its end all count).
TEST_F(Viewer, EveryDifferenceIsCountedAndItsColumnMarked) {
  struct Row {
    const char* name;
    std::size_t obw_peaks;
    std::size_t wav_peaks;
    std::size_t first_wrong;  // the peaks that differ: [first_wrong, end_wrong)
    std::size_t end_wrong;
    const char* count;
  };
  const Row rows[] = {
      {"one peak of 20000", 20000, 20000, 12345, 12346, "20000 peaks, the WAV's 20000; 1 differ"},
      {"1001 peaks missing", 4000, 5001, 4000, 5001, "4000 peaks, the WAV's 5001; 1001 differ"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::uint8_t> peaks(row.wav_peaks);
    for (std::size_t i = 0; i < peaks.size(); ++i) peaks[i] = static_cast<std::uint8_t>(i % 90);
    std::vector<std::uint8_t> envelope(peaks.begin(),
                                       peaks.begin() + static_cast<std::ptrdiff_t>(row.obw_peaks));
    for (std::size_t i = row.first_wrong; i < std::min(row.end_wrong, envelope.size()); ++i)
      envelope[i] = 120;
    const fs::path obw = Put("X.OBW", Obw(envelope));
    const fs::path wav = Put("W.WAV", Wav(peaks));
    ASSERT_EQ(Run({obw.string(), wav.string(), "--output=" + Png()}), 1);
    EXPECT_EQ(error_, "zarysek-envelope: X.OBW: " + std::string(row.count) + "\n");
    // One run of tinted columns where those peaks lie, its mark a column wider each side.
    const viewer::Picture picture = Picture();
    std::vector<int> tinted;
    for (int x = viewer::kPlotLeft; x < viewer::kPlotLeft + viewer::kPlotWidth; ++x) {
      if (picture.At(x, viewer::kPlotTop) == viewer::kDifferTint) tinted.push_back(x);
      EXPECT_EQ(Marked(picture, x),
                picture.At(x, viewer::kPlotTop) == viewer::kDifferTint ||
                    picture.At(x - 1, viewer::kPlotTop) == viewer::kDifferTint ||
                    (x + 1 < viewer::kPlotLeft + viewer::kPlotWidth &&
                     picture.At(x + 1, viewer::kPlotTop) == viewer::kDifferTint))
          << x;
    }
    ASSERT_FALSE(tinted.empty());
    EXPECT_EQ(tinted.back() - tinted.front() + 1, static_cast<int>(tinted.size()));
    const auto column_near = [&](std::size_t peak) {
      return viewer::kPlotLeft + static_cast<int>(peak * viewer::kPlotWidth / row.wav_peaks);
    };
    EXPECT_NEAR(tinted.front(), column_near(row.first_wrong), 1);
    EXPECT_NEAR(tinted.back() + 1, column_near(row.end_wrong), 1);
  }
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
      {"a size field short of its own header", Obw(peaks, {.chunk_size = 119}), "",
       "X.OBW: damaged: its size field gives 127 bytes, fewer than its header's 128\n"},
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
    for (const std::string& name : Names()) EXPECT_EQ(name.find(".part"), std::string::npos);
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

// The WAV's chunks are walked to "data" whatever lies before and between: an odd-sized
// chunk with its pad byte before "fmt ", a LIST between it and "data". One claiming
// more than the file holds ends the walk.
TEST_F(Viewer, AWavsChunksAreWalkedWithTheirPadBytes) {
  const std::string wav = Wav(Peaks());
  const std::string format = wav.substr(12, 24);  // "fmt " and its 16 bytes
  const std::string data = wav.substr(36);
  const std::string odd = "junk" + Le32(3) + "abc" + std::string(1, '\0');
  const std::string list = "LIST" + Le32(5) + "INFOx" + std::string(1, '\0');
  const auto riff = [](const std::string& chunks) {
    return "RIFF" + Le32(static_cast<std::uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
  };
  Put("X.OBW", Obw(Peaks()));
  Put("W.WAV", riff(odd + format + list + data));
  EXPECT_EQ(Run({"X.OBW", "W.WAV", "-o", "X.PNG"}), 0) << error_;
  EXPECT_EQ(output_, "X.OBW: 300 peaks, the WAV's 300; 0 differ\n");

  Put("W.WAV", riff("junk" + Le32(0xFFFFFFF0) + format + data));
  EXPECT_EQ(Run({"X.OBW", "W.WAV", "-o", "X.PNG"}), 1);
  EXPECT_EQ(error_, "zarysek-envelope: W.WAV: no fmt chunk\n");
  Put("W.WAV", riff(format + "LIST" + Le32(0x7FFFFFFF) + data));
  EXPECT_EQ(Run({"X.OBW", "W.WAV", "-o", "X.PNG"}), 1);
  EXPECT_EQ(error_, "zarysek-envelope: W.WAV: no data chunk\n");
}

// What stands where an input or the picture goes, made in the test's own directory.
enum class Node : std::uint8_t {
  kDirectory,
  kFifo,
  kZeroDevice,  // a character device like /dev/zero: endless
  kFullDevice,  // one like /dev/full
  kZeros,       // 300 MB of zeros (sparse)
  kLinkToVictim,
};

// False when this system does not let the test make it (a device node without the
// right to).
bool Make(Node node, const fs::path& path, const fs::path& victim = {}) {
  switch (node) {
    case Node::kDirectory:
      return fs::create_directory(path);
    case Node::kFifo:
      return mkfifo(path.c_str(), 0644) == 0;
    case Node::kZeroDevice:
      return mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;
    case Node::kFullDevice:
      return mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 7)) == 0;
    case Node::kZeros:
      std::ofstream(path, std::ios::binary).close();
      fs::resize_file(path, 300'000'000);
      return true;
    case Node::kLinkToVictim:
      fs::create_symlink(victim, path);
      return true;
  }
  return false;
}

// Neither input is read unless it is a regular file, and a regular one only as far as
// its header allows: each refused at once with its reason, under the memory cap.
TEST_F(Viewer, InputsThatAreNoRegularFilesOrOnlyZerosAreRefusedWithTheirReason) {
  const std::string whole = Obw(Peaks());
  struct Row {
    const char* name;
    Node node;
    bool as_wav;  // else as the OBW
    const char* reason;
  };
  const Row rows[] = {
      {"an OBW that is a directory", Node::kDirectory, false,
       "X.OBW: not a regular file but a directory\n"},
      {"an OBW that is a FIFO", Node::kFifo, false, "X.OBW: not a regular file but a FIFO\n"},
      {"an endless device as OBW", Node::kZeroDevice, false,
       "X.OBW: not a regular file but a character device\n"},
      {"300 MB of zeros as OBW", Node::kZeros, false,
       "X.OBW: not a levl chunk: it begins with \"\\x00\\x00\\x00\\x00\"\n"},
      {"a WAV that is a directory", Node::kDirectory, true,
       "W.WAV: not a regular file but a directory\n"},
      {"a WAV that is a FIFO", Node::kFifo, true, "W.WAV: not a regular file but a FIFO\n"},
      {"an endless device as WAV", Node::kZeroDevice, true,
       "W.WAV: not a regular file but a character device\n"},
      {"300 MB of zeros as WAV", Node::kZeros, true, "W.WAV: not a RIFF WAVE file\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(dir_ / "X.OBW");
    fs::remove_all(dir_ / "W.WAV");
    const fs::path input = dir_ / (row.as_wav ? "W.WAV" : "X.OBW");
    if (row.as_wav) Put("X.OBW", whole);
    if (!Make(row.node, input)) {
      ADD_FAILURE() << "cannot make " << input << ": " << std::strerror(errno);
      continue;
    }
    std::vector<std::string> arguments{"X.OBW"};
    if (row.as_wav) arguments.emplace_back("W.WAV");
    arguments.insert(arguments.end(), {"-o", Png()});
    EXPECT_EQ(Run(arguments), 1);
    EXPECT_EQ(error_, "zarysek-envelope: " + std::string(row.reason));
    EXPECT_FALSE(fs::exists(Png())) << "no picture";
  }
}

// A WAV at 4294967295 Hz has blocks of 42,949,672 frames, as the envelope's header says:
// its 576 KB of data hold no whole block, and none is held in memory to find that out.
TEST_F(Viewer, ABlockLongerThanTheWavsDataIsCountedNotAllocated) {
  const std::uint32_t rate = 0xFFFFFFFF;
  const std::uint32_t length = 576'000;
  Put("X.OBW", Obw(Peaks(), {.block_size = rate / 100}));
  Put("W.WAV", "RIFF" + Le32(36 + length) + "WAVEfmt " + Le32(16) + Le16(1) + Le16(2) + Le32(rate) +
                   Le32(0) + Le16(4) + Le16(16) + "data" + Le32(length) + std::string(length, 'x'));
  EXPECT_EQ(Run({"X.OBW", "W.WAV", "-o", Png()}), 1);
  EXPECT_EQ(error_, "zarysek-envelope: X.OBW: 300 peaks, the WAV's 0; 300 differ\n");
}

// The picture replaces a regular file or takes a free name, through a file of its own
// that nothing planted can stand for; a name that holds anything else is refused and
// left as it was, and nothing of the run stays beside it.
TEST_F(Viewer, APictureNameHoldingNoRegularFileIsLeftAsItIs) {
  const std::string whole = Obw(Peaks());
  struct Row {
    const char* name;
    std::optional<Node> at_picture;  // none: free, or an old picture
    bool planted_part_link;          // X.PNG.part a link to the victim
    int exit_code;
    const char* reason;
  };
  const Row rows[] = {
      {"a free name, a link planted at its old temporary name", std::nullopt, true, 0, ""},
      {"an old picture", std::nullopt, false, 0, ""},
      {"a link to another file", Node::kLinkToVictim, false, 1,
       "X.PNG: not a regular file but a symbolic link: it is left as it is\n"},
      {"a FIFO", Node::kFifo, false, 1,
       "X.PNG: not a regular file but a FIFO: it is left as it is\n"},
      {"a device like /dev/full", Node::kFullDevice, false, 1,
       "X.PNG: not a regular file but a character device: it is left as it is\n"},
      {"a directory", Node::kDirectory, false, 1,
       "X.PNG: not a regular file but a directory: it is left as it is\n"},
  };
  const std::string victim_text = "the victim's own text";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string& name : Names()) fs::remove_all(dir_ / name);
    Put("X.OBW", whole);
    const fs::path victim = Put("VICTIM", victim_text);
    if (row.planted_part_link) fs::create_symlink(victim, Png() + ".part");
    if (row.at_picture) {
      if (!Make(*row.at_picture, Png(), victim)) {
        ADD_FAILURE() << "cannot make " << Png() << ": " << std::strerror(errno);
        continue;
      }
    } else if (!row.planted_part_link) {
      Put("X.PNG", "an old picture");
    }
    const fs::file_type before = fs::symlink_status(Png()).type();

    EXPECT_EQ(Run({"X.OBW", "-o", "X.PNG"}), row.exit_code);
    EXPECT_EQ(error_, row.exit_code == 0 ? "" : "zarysek-envelope: " + std::string(row.reason));
    EXPECT_EQ(Read(victim), victim_text);
    std::vector<std::string> left{"VICTIM", "X.OBW", "X.PNG"};
    if (row.planted_part_link) left.insert(left.end() - 1, "X.PNG.part");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(Names(), left);
    if (row.exit_code == 0) {
      EXPECT_EQ(fs::symlink_status(Png()).type(), fs::file_type::regular);
      ExpectSilenceFullScaleAndRamp(Picture(), viewer::kObwColour);
    } else {
      EXPECT_EQ(fs::symlink_status(Png()).type(), before);
    }
    if (row.planted_part_link) {
      EXPECT_TRUE(fs::is_symlink(Png() + ".part"));
    }
  }
  EXPECT_EQ(Run({"X.OBW", "-o", "NO-SUCH-DIRECTORY/X.PNG"}), 1);
  EXPECT_EQ(error_,
            "zarysek-envelope: NO-SUCH-DIRECTORY/X.PNG: cannot be written: No such file or "
            "directory\n");
}

// The options as getopt_long reads them, anywhere among the files; `--` ends them.
TEST_F(Viewer, OptionsAreReadAsGetoptLongReadsThem) {
  Put("X.OBW", Obw(Peaks()));
  Put("-X.OBW", Obw(Peaks()));
  struct Row {
    std::vector<std::string> arguments;
    int exit_code;
    const char* said;  // the start of standard output, or of standard error when it fails
  };
  const Row rows[] = {
      {{"--version"}, 0, "zarysek-envelope 1.0 (Wersja 1.0 z 2003.05.27)\n"},
      {{"--help"}, 0, "Usage: zarysek-envelope FILE.OBW [FILE.WAV] -o FILE.PNG\n"},
      {{"-h", "X.OBW"}, 0, "Usage: zarysek-envelope FILE.OBW [FILE.WAV] -o FILE.PNG\n"},
      {{"X.OBW", "--output=X.PNG"}, 0, ""},
      {{"--output", "X.PNG", "X.OBW"}, 0, ""},
      {{"-oX.PNG", "X.OBW"}, 0, ""},
      {{"-o", "X.PNG", "--", "-X.OBW"}, 0, ""},
      {{"-o", "X.PNG", "-X.OBW"}, 2, "zarysek-envelope: unknown option -X\n"},
      {{"X.OBW", "--colour", "-o", "X.PNG"}, 2, "zarysek-envelope: unknown option --colour\n"},
      {{"X.OBW", "--output"}, 2, "zarysek-envelope: -o (--output) needs the name of the picture\n"},
      {{"X.OBW", "-o"}, 2, "zarysek-envelope: -o (--output) needs the name of the picture\n"},
  };
  for (const Row& row : rows) {
    std::string line;
    for (const std::string& argument : row.arguments) line += argument + " ";
    SCOPED_TRACE(line);
    fs::remove(Png());
    EXPECT_EQ(Run(row.arguments), row.exit_code);
    const std::string& said = row.exit_code == 0 ? output_ : error_;
    EXPECT_EQ(said.substr(0, std::string(row.said).size()), row.said);
    const bool draws = row.exit_code == 0 && output_.empty();
    EXPECT_EQ(fs::exists(Png()), draws);
    if (draws) ExpectSilenceFullScaleAndRamp(Picture(), viewer::kObwColour);
  }
}

// The title's characters as the font draws them: 8 x 8 cells from the plot's left edge.
bool CellIs(const viewer::Picture& picture, int cell, const std::uint8_t* glyph) {
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      const bool ink = (glyph[row] & (0x80 >> col)) != 0;
      const Rgb seen = picture.At(viewer::kPlotLeft + cell * 8 + col, viewer::kTitleTop + row);
      if ((seen == viewer::kInk) != ink) return false;
    }
  return true;
}

// A UTF-8 name keeps the letters the font has, the Polish ones (Mazovia ł 92, ó A2,
// ź A6) among them; a character it lacks is one '?', whatever its UTF-8 length.
TEST_F(Viewer, ANamesLettersAreDrawnAsTheFontHasThem) {
  Put("łódź €.OBW", Obw(Peaks()));
  ASSERT_EQ(Run({"łódź €.OBW", "-o", "X.PNG"}), 0) << error_;
  const viewer::Picture picture = Picture();
  const auto upper = [](int code) { return &ui::UpperGlyphTable[(code - 128) * 8]; };
  EXPECT_TRUE(CellIs(picture, 0, upper(0x92)));
  EXPECT_TRUE(CellIs(picture, 1, upper(0xA2)));
  EXPECT_TRUE(CellIs(picture, 2, host::LowerGlyph('d')));
  EXPECT_TRUE(CellIs(picture, 3, upper(0xA6)));
  EXPECT_TRUE(CellIs(picture, 4, host::LowerGlyph(' ')));
  EXPECT_TRUE(CellIs(picture, 5, host::LowerGlyph('?')));
  EXPECT_TRUE(CellIs(picture, 6, host::LowerGlyph('.')));
  EXPECT_TRUE(CellIs(picture, 7, host::LowerGlyph('O')));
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
