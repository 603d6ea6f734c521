// The batch on the fake machine, with a toy decoder library behind the fake loader:
// frames of a fixed size, "decoded" to the same bytes, so that what the WAV holds shows
// exactly what the library was fed.
#include "driver/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/mazovia.h"
#include "decoder/decoder.h"
#include "driver/run.h"
#include "driver/settings.h"
#include "fakes/fake_decoder_loader.h"
#include "fakes/fake_machine.h"
#include "fakes/fake_screen.h"
#include "runtime/library_state.h"
#include "runtime/startup_directory.h"
#include "support/bytes.h"

namespace {

constexpr std::size_t kFrame = 100;  // bytes of a toy frame, in and out
// Layer II, 48 kHz, stereo: what the MPEG reader takes from the first four bytes.
const std::string kHeader("\xFF\xFD\xC4\x00", 4);

using support::At32;

// An MP2 file of that size: a frame header, then bytes that show their position.
std::string Mp2Bytes(std::size_t size) {
  std::string bytes = kHeader;
  for (std::size_t i = bytes.size(); i < size; ++i) bytes += static_cast<char>(i * 7 + 1);
  bytes.resize(size);
  return bytes;
}

// Holds what it was fed; a reset (seen in the loader's call log) empties it.
struct ToyLibrary {
  std::string held;
  std::vector<std::uint16_t> feeds;  // the counts declared, in order
  std::size_t seen = 0;

  std::uint16_t Answer(const fakes::FakeDecoderLoader& loader, const host::DecoderArguments& a) {
    for (; seen < loader.calls.size(); ++seen)
      if (loader.calls[seen].command == decoder::kResetCommand) held.clear();
    switch (a.command) {
      case decoder::kFeedCommand:
        feeds.push_back(*a.available);
        held.append(static_cast<const char*>(a.input), *a.available);
        *a.available = 0;
        return 0;
      case decoder::kFindFrameCommand:
        return held.size() >= kFrame ? 0 : decoder::kFindNeedsInput;
      case decoder::kDecodeFrameCommand:
        if (held.size() < kFrame) return decoder::kDecodeNeedsInput;
        std::memcpy(a.output, held.data(), kFrame);
        *a.output_length = kFrame;
        held.erase(0, kFrame);
        return 0;
    }
    return 10;
  }
};

class BatchTest : public ::testing::Test {
 protected:
  BatchTest() : screen_(fakes::InstallScreenFakes(fake_.machine())) {
    auto loader = std::make_unique<fakes::FakeDecoderLoader>();
    loader_ = loader.get();
    fake_.machine().decoder_loader = std::move(loader);
    loader_->answer = [this](const host::DecoderArguments& a) { return toy_.Answer(*loader_, a); };
    fake_.dos().AddFile("C:\\RADIO\\DAZ_ADE2.BIN", "image");
    fake_.dos().AddDirectory("C:\\MP2");
    fake_.dos().AddDirectory("C:\\WAV");
    runtime::StartupDirectory = "C:\\RADIO";
    driver::Settings = {"C:\\WAV", "C:\\MP2", false, false};
    driver::InstallProgramHooks();
  }

  std::string Bytes(const std::string& name) { return fake_.dos().FileBytes(name).value_or(""); }
  bool Exists(const std::string& name) { return fake_.dos().Exists(name); }
  // The last text shown, whether written to the text screen or mirrored from graphics.
  bool LastShownEndsWith(std::string_view text) {
    return !fake_.console().log.empty() && fake_.console().log.back().ends_with(text);
  }
  std::vector<std::uint16_t> Tones(int count) {
    std::vector<std::uint16_t> tones;
    for (int i = 0; i < count; ++i) tones.insert(tones.end(), {300, 0, 200, 0});
    return tones;
  }

  fakes::FakeMachine fake_;
  fakes::ScreenFakes screen_;
  fakes::FakeDecoderLoader* loader_ = nullptr;
  ToyLibrary toy_;
};

TEST_F(BatchTest, EveryWholeFrameReachesTheWavAndRefillsDeclareTheBytesRead) {
  const struct {
    const char* name;
    std::size_t size;
    std::vector<std::uint16_t> feeds;
  } rows[] = {
      {"a short last block", 5000, {2048, 2048, 904}},
      {"whole blocks", 4096, {2048, 2048}},
      {"an odd size", 5001, {2048, 2048, 905}},
      {"less than a frame", 60, {60}},
      {"empty", 0, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    toy_.feeds.clear();
    const std::string mp2 = Mp2Bytes(row.size);
    fake_.dos().AddFile("C:\\MP2\\A.MP2", mp2);
    driver::RunBatch();
    EXPECT_EQ(toy_.feeds, row.feeds);
    const std::string wav = Bytes("C:\\WAV\\A.WAV");
    const std::size_t pcm = row.size - row.size % kFrame;
    ASSERT_GE(wav.size(), 44 + pcm);
    EXPECT_EQ(At32(wav, 40), pcm);
    EXPECT_EQ(wav.substr(44, pcm), mp2.substr(0, pcm));
    EXPECT_TRUE(Exists("C:\\WAV\\A.OBW"));
  }
}

// A library that never gives a frame must not hold up the batch: the file's WAV is
// completed empty, its envelope made, and the next file converted.
TEST_F(BatchTest, LibraryThatNeverReportsAFrameEndsThatFileOnly) {
  const struct {
    const char* name;
    std::uint16_t find;
    std::uint16_t decode;
  } rows[] = {
      {"always needs input", decoder::kFindNeedsInput, decoder::kFindNeedsInput},
      {"always an error", 14, 14},
      {"found but never decoded", 0, 14},
      {"empty frames", 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fake_.dos().AddFile("C:\\MP2\\A.MP2", Mp2Bytes(300000));
    fake_.dos().AddFile("C:\\MP2\\B.MP2", Mp2Bytes(1000));
    loader_->answer = [&](const host::DecoderArguments& a) -> std::uint16_t {
      if (std::string_view(driver::SourceRecord.Name) == "B") return toy_.Answer(*loader_, a);
      if (a.command == decoder::kFeedCommand) *a.available = 0;
      if (a.command == decoder::kDecodeFrameCommand) *a.output_length = 0;
      return a.command == decoder::kFindFrameCommand ? row.find : row.decode;
    };
    driver::RunBatch();
    const std::string a = Bytes("C:\\WAV\\A.WAV");
    ASSERT_GE(a.size(), 44u);
    EXPECT_EQ(At32(a, 40), 0u);
    EXPECT_TRUE(Exists("C:\\WAV\\A.OBW"));
    EXPECT_EQ(At32(Bytes("C:\\WAV\\B.WAV"), 40), 1000u);
    EXPECT_EQ(driver::ConvertedCount, 2);
  }
}

TEST_F(BatchTest, ReadOnlySourceConvertsLikeAnyOther) {
  const std::string mp2 = Mp2Bytes(3000);
  fake_.dos().AddFile("C:\\MP2\\RO.MP2", mp2);
  fake_.dos().SetReadOnly("C:\\MP2\\RO.MP2");
  driver::RunBatch();
  const std::string wav = Bytes("C:\\WAV\\RO.WAV");
  EXPECT_EQ(At32(wav, 40), 3000u);
  EXPECT_EQ(wav.substr(44, 3000), mp2);
  EXPECT_EQ(Bytes("C:\\MP2\\RO.MP2"), mp2);
}

TEST_F(BatchTest, WavHeaderTakesRateAndChannelsOfTheSource) {
  fake_.dos().AddFile("C:\\MP2\\MONO.MP2", "\xFF\xFD\x04\xC0" + Mp2Bytes(1996).substr(4));
  driver::RunBatch();
  const std::string wav = Bytes("C:\\WAV\\MONO.WAV");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav[22], 1);                 // channels
  EXPECT_EQ(At32(wav, 24), 48000u);      // sampling-frequency index 1
  EXPECT_EQ(At32(wav, 28), 48000u * 2);  // byte rate of 16-bit mono
}

TEST(BaseName, CutToEightBeforeTheFirstDotUpperCased) {
  const struct {
    const char* found;
    const char* base;
  } rows[] = {
      {"ABC.MP2", "ABC"},
      {"abc.mp2", "ABC"},
      {"ABCDEFGH.MP2", "ABCDEFGH"},
      {"LONGNA~1.MP2", "LONGNA~1"},
      {"NODOT", "NODOT"},
      {"ABCDEFGHIJ", "ABCDEFGH"},
      {"a.b.MP2", "A"},
      {"\x86le.MP2", "\x86LE"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.found);
    EXPECT_EQ(driver::BaseNameOf(row.found).view(), row.base);
  }
}

TEST_F(BatchTest, LowerCaseSourceGivesUpperCaseOutputNames) {
  fake_.dos().AddFile("C:\\MP2\\abc.mp2", Mp2Bytes(500));
  driver::RunBatch();
  EXPECT_EQ(driver::DestinationRecord.Path.view(), "C:\\WAV\\ABC.WAV");
  EXPECT_TRUE(Exists("C:\\WAV\\ABC.OBW"));
  EXPECT_EQ(driver::SourceRecord.Path.view(), "C:\\MP2\\ABC.MP2");
}

TEST_F(BatchTest, CommandLineParameterSoundsTheToneAndConvertsNothing) {
  fake_.dos().AddFile("C:\\MP2\\A.MP2", Mp2Bytes(500));
  fake_.dos().params = {"X"};
  driver::RunBatch();
  EXPECT_EQ(screen_.speaker->tones, Tones(1));
  EXPECT_FALSE(Exists("C:\\WAV\\A.WAV"));
  EXPECT_EQ(loader_->loads, 1);
  EXPECT_EQ(loader_->unloads, 0);
  for (const std::string& line : fake_.console().log)
    EXPECT_EQ(line.find("Zamienionych"), std::string::npos);
}

TEST_F(BatchTest, DeleteWavLeavesTheEnvelopesAndSoundsOncePerFile) {
  driver::Settings.DeleteWav = true;
  fake_.dos().AddFile("C:\\MP2\\A.MP2", Mp2Bytes(500));
  fake_.dos().AddFile("C:\\MP2\\B.MP2", Mp2Bytes(700));
  driver::RunBatch();
  EXPECT_FALSE(Exists("C:\\WAV\\A.WAV"));
  EXPECT_FALSE(Exists("C:\\WAV\\B.WAV"));
  EXPECT_TRUE(Exists("C:\\WAV\\A.OBW"));
  EXPECT_TRUE(Exists("C:\\WAV\\B.OBW"));
  EXPECT_EQ(screen_.speaker->tones, Tones(2));
  EXPECT_EQ(runtime::LastFileError, 0);
}

TEST_F(BatchTest, ClosingCountIsRightAlignedInFour) {
  const struct {
    const char* name;
    int files;
    const char* line;
  } rows[] = {
      {"none", 0, "Zamienionych zbiorow *.MP2 ->    0"},
      {"twelve", 12, "Zamienionych zbiorow *.MP2 ->   12"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (int i = 0; i < row.files; ++i)
      fake_.dos().AddFile("C:\\MP2\\F" + std::to_string(i) + ".MP2", Mp2Bytes(200));
    const int unloads = loader_->unloads;
    driver::RunBatch();
    EXPECT_EQ(driver::ConvertedCount, row.files);
    EXPECT_TRUE(LastShownEndsWith(row.line)) << fake_.console().log.back();
    EXPECT_EQ(loader_->unloads, unloads + 1);
  }
}

TEST_F(BatchTest, HiddenFilesAndDirectoriesAreNotConverted) {
  fake_.dos().AddFile("C:\\MP2\\H.MP2", Mp2Bytes(500), host::attr::kArchive | host::attr::kHidden);
  fake_.dos().AddDirectory("C:\\MP2\\D.MP2");
  driver::Settings.SkipSummary = true;
  driver::RunBatch();
  EXPECT_EQ(driver::ConvertedCount, 0);
  EXPECT_FALSE(Exists("C:\\WAV\\H.WAV"));
  EXPECT_FALSE(Exists("C:\\WAV\\D.WAV"));
  EXPECT_TRUE(LastShownEndsWith(std::string(46, '*')));  // no closing dialog
}

TEST_F(BatchTest, TitleBlockIsDrawnAtItsRowsAndMirrored) {
  driver::Settings.DeleteWav = true;
  driver::RunBatch();
  // With graphics running the texts go to the terminal mirror, not the text console.
  std::vector<std::string> lines;
  for (const std::string& entry : fake_.console().log)
    if (entry.rfind("mirror: ", 0) == 0) lines.push_back(entry.substr(8));
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], std::string(base::Mz("ZARYSEK  - wyznaczenie obwiedni zbiorów *.MP2")));
  EXPECT_EQ(lines[1], "Wersja 1.0 z 2003.05.27");
  EXPECT_EQ(lines[3], std::string(46, '*'));
  EXPECT_EQ(lines[5], std::string(base::Mz("Katalog zbiorów MP2:   C:\\MP2")));
  EXPECT_EQ(lines[6], std::string(base::Mz("Katalog zbiorów WAV:   C:\\WAV")));
  EXPECT_EQ(lines[7], std::string(base::Mz("Kasowanie zbiorów WAV: TAK")));
  EXPECT_EQ(lines[8], std::string(46, '*'));
  // White text with its shadow in the rows 30..38 from x = 128; the row at 135 stays empty.
  const auto row_has = [&](int y, int colour) {
    for (int x = 0; x < 640; ++x)
      if (screen_.video->Pixel(x, y) == colour) return x >= 128;
    return false;
  };
  for (int y : {30, 45, 60, 75, 90, 105, 120, 150, 165}) {
    SCOPED_TRACE(y);
    bool white = false;
    for (int dy = 0; dy < 8; ++dy) white = white || row_has(y + dy, 15);
    EXPECT_TRUE(white);
  }
  for (int y = 136; y < 150; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_NE(screen_.video->Pixel(x, y), 15) << x << "," << y;
}

}  // namespace
