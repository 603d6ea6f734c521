// The batch on the fake machine, with a toy decoder library behind the fake loader:
// frames of a fixed size, "decoded" to the same bytes, so that what the WAV holds shows
// exactly what the library was fed.
#include "driver/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "base/mazovia.h"
#include "decoder/decoder.h"
#include "driver/file_conversion.h"
#include "driver/run.h"
#include "driver/settings.h"
#include "fakes/fake_decoder_loader.h"
#include "fakes/fake_file_report.h"
#include "fakes/fake_machine.h"
#include "fakes/fake_screen.h"
#include "riff/description.h"
#include "riff/info_list.h"
#include "runtime/library_state.h"
#include "runtime/startup_directory.h"
#include "support/big_file_dos.h"
#include "support/bytes.h"
#include "ui/drawing.h"
#include "ui/graphics.h"
#include "ui/window.h"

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
      if (loader.calls[seen].command == host::Code(host::DecoderCommand::kReset)) held.clear();
    switch (a.command) {
      case host::Code(host::DecoderCommand::kFeed):
        feeds.push_back(*a.available);
        held.append(static_cast<const char*>(a.input), *a.available);
        *a.available = 0;
        return 0;
      case host::Code(host::DecoderCommand::kFindFrame):
        return held.size() >= kFrame ? 0 : host::Code(host::DecoderResult::kFindNeedsInput);
      case host::Code(host::DecoderCommand::kDecodeFrame):
        if (held.size() < kFrame) return host::Code(host::DecoderResult::kDecodeNeedsInput);
        std::memcpy(a.output, held.data(), kFrame);
        *a.output_length = kFrame;
        held.erase(0, kFrame);
        return 0;
    }
    return 10;
  }
};

// The machine's decoder library answers as `toy` does.
void InstallToyLibrary(host::Machine& machine, ToyLibrary& toy) {
  auto loader = std::make_unique<fakes::FakeDecoderLoader>();
  fakes::FakeDecoderLoader& library = *loader;
  machine.decoder_loader = std::move(loader);
  library.answer = [&toy, &library](const host::DecoderArguments& a) {
    return toy.Answer(library, a);
  };
}

// Bytes the WAV's default description takes behind its audio data.
std::uint32_t DefaultListSize() {
  riff::DescriptionRecord description;
  riff::DefaultDescription(description);
  return riff::InfoListSize(description);
}

// The texts shown, in order: mirrored from the screen, or written on the text screen
// when graphics does not run.
std::vector<std::string> Mirrored(const fakes::FakeConsole& console) {
  std::vector<std::string> lines;
  for (const std::string& entry : console.log)
    if (entry.rfind("mirror: ", 0) == 0)
      lines.push_back(entry.substr(8));
    else if (entry != "clear" && entry.rfind("cursor ", 0) != 0)
      lines.push_back(entry);
  return lines;
}

// The error boxes shown: their main line and their second line.
std::vector<std::pair<std::string, std::string>> ErrorBoxes(const fakes::FakeConsole& console) {
  const std::vector<std::string> lines = Mirrored(console);
  const std::string title(base::Mz("Błąd: "));
  std::vector<std::pair<std::string, std::string>> boxes;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind(title, 0) == 0)
      boxes.emplace_back(lines[i].substr(title.size()), lines[i + 1]);
  return boxes;
}

// A table row's own machine: the screen, the toy library, the library file, A.MP2 of
// 3000 bytes in C:\\MP2 and the WAV directory C:\\WAV.
struct RowMachine {
  RowMachine() : screen(fakes::InstallScreenFakes(fake.machine())) {
    InstallToyLibrary(fake.machine(), toy);
    fake.dos().AddFile("C:\\RADIO\\DAZ_ADE2.BIN", "image");
    fake.dos().AddFile("C:\\MP2\\A.MP2", Mp2Bytes(3000));
    fake.dos().AddDirectory("C:\\WAV");
  }
  ToyLibrary toy;
  fakes::FakeMachine fake;
  fakes::ScreenFakes screen;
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
    auto report = std::make_unique<fakes::FakeFileReport>();
    report_ = report.get();
    fake_.machine().file_report = std::move(report);
    runtime::StartupDirectory = "C:\\RADIO";
    driver::InstallProgramHooks();
    driver::Settings = {"C:\\WAV", "C:\\MP2", false, false};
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
  fakes::FakeFileReport* report_ = nullptr;
  ToyLibrary toy_;
};

TEST_F(BatchTest, EveryWholeFrameReachesTheWavAndRefillsDeclareTheBytesRead) {
  const struct {
    const char* name;
    std::size_t size;
    std::vector<std::uint16_t> feeds;
  } rows[] = {
      // The empty feed at the end tells the library that the file has ended.
      {"a short last block", 5000, {2048, 2048, 904, 0}},
      {"whole blocks", 4096, {2048, 2048, 0}},
      {"an odd size", 5001, {2048, 2048, 905, 0}},
      // No frame in it: a file without audio, which gets no WAV.
      {"less than a frame", 60, {60, 0}},
      {"empty", 0, {0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    toy_.feeds.clear();
    fake_.dos().Delete("C:\\WAV\\A.WAV");
    fake_.dos().Delete("C:\\WAV\\A.OBW");
    const std::string mp2 = Mp2Bytes(row.size);
    fake_.dos().AddFile("C:\\MP2\\A.MP2", mp2);
    driver::RunBatch();
    EXPECT_EQ(toy_.feeds, row.feeds);
    const std::string wav = Bytes("C:\\WAV\\A.WAV");
    const std::size_t pcm = row.size - row.size % kFrame;
    EXPECT_EQ(driver::ConvertedCount, pcm > 0 ? 1 : 0);
    if (pcm == 0) {
      EXPECT_FALSE(Exists("C:\\WAV\\A.WAV"));
      EXPECT_FALSE(Exists("C:\\WAV\\A.OBW"));
      continue;
    }
    ASSERT_GE(wav.size(), 44 + pcm);
    EXPECT_EQ(At32(wav, 40), pcm);
    EXPECT_EQ(wav.substr(44, pcm), mp2.substr(0, pcm));
    EXPECT_TRUE(Exists("C:\\WAV\\A.OBW"));
  }
}

// A long junk or tag prefix: the library asks for input a hundred times before it finds
// the first frame, more often than it may answer without being fed. Each refill starts
// that count again, so the file is read through to its frames.
TEST_F(BatchTest, ALongPrefixBeforeTheFirstFrameIsReadThroughRefillByRefill) {
  constexpr std::size_t kPrefix = 100 * 2048;
  const std::string frames = Mp2Bytes(10 * kFrame);
  fake_.dos().AddFile("C:\\MP2\\A.MP2", std::string(kPrefix, '\x55') + frames);
  std::size_t prefix_left = kPrefix;
  loader_->answer = [&](const host::DecoderArguments& a) -> std::uint16_t {
    const std::uint16_t answer = toy_.Answer(*loader_, a);
    if (a.command != host::Code(host::DecoderCommand::kFindFrame) || prefix_left == 0)
      return answer;
    const std::size_t passed = std::min(prefix_left, toy_.held.size());
    toy_.held.erase(0, passed);
    prefix_left -= passed;
    return toy_.Answer(*loader_, a);
  };
  driver::RunBatch();
  EXPECT_EQ(prefix_left, 0u);
  EXPECT_EQ(driver::ConvertedCount, 1);
  const std::string wav = Bytes("C:\\WAV\\A.WAV");
  ASSERT_GE(wav.size(), 44 + frames.size());
  EXPECT_EQ(At32(wav, 40), frames.size());
  EXPECT_EQ(wav.substr(44, frames.size()), frames);
}

// A library that never gives a frame must not hold up the batch: the file, which gave
// no audio, is told, gets no WAV and is not counted, and the next file is converted.
TEST_F(BatchTest, LibraryThatNeverReportsAFrameEndsThatFileOnly) {
  const struct {
    const char* name;
    std::uint16_t find;
    std::uint16_t decode;
  } rows[] = {
      {"always needs input", host::Code(host::DecoderResult::kFindNeedsInput),
       host::Code(host::DecoderResult::kFindNeedsInput)},
      {"always an error", 14, 14},
      {"found but never decoded", 0, 14},
      {"empty frames", 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fake_.dos().AddFile("C:\\MP2\\A.MP2", Mp2Bytes(300000));
    fake_.dos().AddFile("C:\\MP2\\B.MP2", Mp2Bytes(1000));
    // Calls since A's last feed: a library that neither takes input nor gives PCM is
    // given up after 64 of them (and a look at the file's header besides).
    int since_feed = 0, most_since_feed = 0;
    loader_->answer = [&](const host::DecoderArguments& a) -> std::uint16_t {
      if (std::string_view(driver::SourceRecord.Name) == "B") return toy_.Answer(*loader_, a);
      since_feed = a.command == host::Code(host::DecoderCommand::kFeed) ? 0 : since_feed + 1;
      most_since_feed = std::max(most_since_feed, since_feed);
      if (a.command == host::Code(host::DecoderCommand::kFeed)) *a.available = 0;
      if (a.command == host::Code(host::DecoderCommand::kDecodeFrame)) *a.output_length = 0;
      return a.command == host::Code(host::DecoderCommand::kFindFrame) ? row.find : row.decode;
    };
    fake_.console().log.clear();
    driver::RunBatch();
    EXPECT_LE(most_since_feed, 64 + 1);
    EXPECT_FALSE(Exists("C:\\WAV\\A.WAV"));
    EXPECT_FALSE(Exists("C:\\WAV\\A.OBW"));
    using Boxes = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ErrorBoxes(fake_.console()),
              (Boxes{{std::string(base::Mz("Nieprawidłowy format zbioru !")), "C:\\MP2\\A.MP2"}}));
    EXPECT_EQ(At32(Bytes("C:\\WAV\\B.WAV"), 40), 1000u);
    EXPECT_EQ(driver::ConvertedCount, 1);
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

// A WAV that cannot be made whole is reported by its code with its name, is not counted,
// and leaves no WAV whose header disagrees with its bytes; the next file converts.
TEST_F(BatchTest, FileThatCannotBeWrittenIsReportedAndNotCounted) {
  const std::uint32_t wav_size = 44 + 3000 + DefaultListSize();
  const struct {
    const char* name;
    const char* wav_directory;
    bool read_only_wav;  // an earlier run's WAV, write-protected
    std::optional<std::uint64_t> disk_free;
    int failing_write;  // the nth write from the start fails with 29
    const char* message;
    const char* file;  // the second line of the box
    const char* wav;   // what A.WAV holds afterwards: "" none, "old", "whole"
    bool b_converted;  // the next file, B, still fits
  } rows[] = {
      {"no WAV directory",
       "C:\\NOWAV",
       false,
       {},
       0,
       "Nie odnaleziono scieżki !",
       "C:\\NOWAV\\A.WAV",
       "",
       false},
      {"read-only WAV",
       "C:\\WAV",
       true,
       {},
       0,
       "Dostęp do zbioru zabroniony !",
       "C:\\WAV\\A.WAV",
       "old",
       true},
      {"disk full in the audio", "C:\\WAV", false, 2000, 0, "Błąd w zapisie dysku !",
       "C:\\WAV\\A.WAV", "", true},
      {"disk full in the placeholder header", "C:\\WAV", false, 20, 0, "Błąd w zapisie dysku !",
       "C:\\WAV\\A.WAV", "", false},
      {"write fault", "C:\\WAV", false, {}, 3, "Błąd podczas zapisu !", "C:\\WAV\\A.WAV", "", true},
      {"no room for the description", "C:\\WAV", false, 44 + 3000 + 10, 0, "Błąd w zapisie dysku !",
       "C:\\WAV\\A.WAV", "", true},
      {"no room for the envelope", "C:\\WAV", false, wav_size + 100, 0, "Błąd w zapisie dysku !",
       "C:\\WAV\\A.OBW", "whole", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RowMachine machine;
    fakes::FakeMachine& fake = machine.fake;
    fake.dos().AddFile("C:\\MP2\\B.MP2", Mp2Bytes(300));
    if (row.read_only_wav) {
      fake.dos().AddFile("C:\\WAV\\A.WAV", "old");
      fake.dos().SetReadOnly("C:\\WAV\\A.WAV");
    }
    auto owned_report = std::make_unique<fakes::FakeFileReport>();
    const fakes::FakeFileReport& report = *owned_report;
    fake.machine().file_report = std::move(owned_report);
    fake.dos().disk_free = row.disk_free;
    if (row.failing_write > 0)
      fake.dos().FailCall(fakes::FakeDos::Call::kWrite, row.failing_write, 29);
    driver::Settings = {row.wav_directory, "C:\\MP2", false, false};

    driver::RunBatch();

    const auto boxes = ErrorBoxes(fake.console());
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(base::MazoviaToUtf8(boxes[0].first), row.message);
    EXPECT_EQ(boxes[0].second, row.file);
    const std::string wav = fake.dos().FileBytes("C:\\WAV\\A.WAV").value_or("");
    if (std::string_view(row.wav) == "whole") {
      ASSERT_EQ(wav.size(), wav_size);
      EXPECT_EQ(At32(wav, 4), wav_size - 8);
      EXPECT_EQ(At32(wav, 40), 3000u);
    } else {
      EXPECT_EQ(wav, row.wav);
    }
    EXPECT_FALSE(fake.dos().Exists("C:\\WAV\\A.OBW"));
    EXPECT_EQ(fake.dos().Exists("C:\\WAV\\B.OBW"), row.b_converted);
    EXPECT_EQ(driver::ConvertedCount, row.b_converted ? 1 : 0);
    // The report says the same, file by file: what is left, the code and its message.
    ASSERT_EQ(report.lines.size(), 2u);
    const fakes::FakeFileReport::Line& a = report.lines[0];
    EXPECT_EQ(a.source, "C:\\MP2\\A.MP2");
    EXPECT_EQ(a.status, "failed");
    EXPECT_EQ(a.wav, std::string_view(row.wav) == "whole" ? "C:\\WAV\\A.WAV" : "");
    EXPECT_EQ(a.obw, "");
    EXPECT_EQ(base::MazoviaToUtf8(a.message) + " !", row.message);
    EXPECT_NE(a.code, 0);
    EXPECT_EQ(report.lines[1].status, row.b_converted ? "converted" : "failed");
    const std::string count =
        std::string("Zamienionych zbiorow *.MP2 ->    ") + (row.b_converted ? "1" : "0");
    EXPECT_TRUE(Mirrored(fake.console()).back().ends_with(count));
    EXPECT_EQ(fake.dos().OpenHandles(), 0);
  }
}

// On a disk that fills and frees again nothing may be written after the first failed
// write: the decoding of the file ends there.
TEST_F(BatchTest, FirstFailedWriteEndsTheDecoding) {
  fake_.dos().AddFile("C:\\MP2\\A.MP2", Mp2Bytes(3000));
  // The library's boot-log line, the WAV's create, frames 1 and 2 go in; frame 3 fails.
  fake_.dos().FailCall(fakes::FakeDos::Call::kWrite, 5, 29);
  driver::RunBatch();
  int decoded = 0;
  for (const host::DecoderArguments& call : loader_->calls)
    if (call.command == host::Code(host::DecoderCommand::kDecodeFrame) && call.output != nullptr)
      ++decoded;
  EXPECT_EQ(decoded, 3);  // the third frame's write failed; no fourth is asked for
  EXPECT_FALSE(Exists("C:\\WAV\\A.WAV"));
  EXPECT_FALSE(Exists("C:\\WAV\\A.OBW"));
  EXPECT_EQ(driver::ConvertedCount, 0);
}

// A removal that fails (the failed WAV's, the failed OBW's, or the WAV's deletion asked
// for by CzyKasowanieWAV) is shown in the error box with the file's name, after the
// failure that called for it.
TEST_F(BatchTest, ARemovalThatFailsIsShownWithTheFilesName) {
  const std::uint32_t wav_size = 44 + 3000 + DefaultListSize();
  const std::string refused = "Nie można skasować zbioru: Dostęp do zbioru zabroniony !";
  const struct {
    const char* name;
    bool delete_wav;
    std::optional<std::uint64_t> disk_free;
    int failing_write;
    std::vector<std::pair<std::string, std::string>> boxes;  // UTF-8 text, second line
    int converted;
  } rows[] = {
      {"the failed WAV's",
       false,
       {},
       3,
       {{"Błąd podczas zapisu !", "C:\\WAV\\A.WAV"}, {refused, "C:\\WAV\\A.WAV"}},
       0},
      {"the failed OBW's",
       false,
       wav_size + 100,
       0,
       {{"Błąd w zapisie dysku !", "C:\\WAV\\A.OBW"}, {refused, "C:\\WAV\\A.OBW"}},
       0},
      {"the WAV's deletion", true, {}, 0, {{refused, "C:\\WAV\\A.WAV"}}, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RowMachine machine;
    fakes::FakeMachine& fake = machine.fake;
    fake.dos().disk_free = row.disk_free;
    if (row.failing_write > 0)
      fake.dos().FailCall(fakes::FakeDos::Call::kWrite, row.failing_write, 29);
    fake.dos().FailCall(fakes::FakeDos::Call::kDelete, 1, host::kErrorAccessDenied);
    driver::Settings = {"C:\\WAV", "C:\\MP2", row.delete_wav, false};

    driver::RunBatch();

    std::vector<std::pair<std::string, std::string>> shown;
    for (const auto& [text, second] : ErrorBoxes(fake.console()))
      shown.emplace_back(base::MazoviaToUtf8(text), second);
    EXPECT_EQ(shown, row.boxes);
    EXPECT_EQ(driver::ConvertedCount, row.converted);
  }
}

// A WAV this run could not make is someone else's: DeleteWav leaves it, and no tone sounds.
TEST_F(BatchTest, DeleteWavSkipsAWavThatWasNotMade) {
  driver::Settings.DeleteWav = true;
  fake_.dos().AddFile("C:\\MP2\\A.MP2", Mp2Bytes(500));
  fake_.dos().AddFile("C:\\WAV\\A.WAV", "old");
  fake_.dos().SetReadOnly("C:\\WAV\\A.WAV");
  driver::RunBatch();
  EXPECT_EQ(Bytes("C:\\WAV\\A.WAV"), "old");
  EXPECT_TRUE(screen_.speaker->tones.empty());
  EXPECT_EQ(driver::ConvertedCount, 0);
}

// The WAV reaches the largest size a RIFF file can have: it ends at the last whole
// sample frame that leaves room for its description, the operator is told, and the file
// counts. The fake disk holds a hole of gigabytes instead of the bytes.
TEST(BatchAtTheRiffLimit, WavEndsAtTheLastWholeFrameThatFits) {
  fakes::FakeMachine fake;
  constexpr std::uint32_t kHoleAt = 44 + 1000;  // ten frames, then the hole
  const std::uint32_t list = DefaultListSize();
  const std::uint64_t hole = 0xFFFFFFFEull - kHoleAt - list - 250;  // 250 bytes left after it
  auto owned = std::make_unique<support::BigFileDos>("C:\\WAV\\BIG.WAV", kHoleAt, hole);
  support::BigFileDos& dos = *owned;
  fake.machine().dos = std::move(owned);
  const fakes::ScreenFakes screen = fakes::InstallScreenFakes(fake.machine());
  (void)screen;
  ToyLibrary toy;
  InstallToyLibrary(fake.machine(), toy);
  dos.AddFile("C:\\RADIO\\DAZ_ADE2.BIN", "image");
  dos.AddFile("C:\\MP2\\BIG.MP2", Mp2Bytes(3000));
  dos.AddDirectory("C:\\WAV");
  auto owned_report = std::make_unique<fakes::FakeFileReport>();
  const fakes::FakeFileReport& report = *owned_report;
  fake.machine().file_report = std::move(owned_report);
  runtime::StartupDirectory = "C:\\RADIO";
  driver::Settings = {"C:\\WAV", "C:\\MP2", false, false};

  driver::RunBatch();

  const std::string real = dos.FileBytes("C:\\WAV\\BIG.WAV").value_or("");
  ASSERT_GE(real.size(), 44u);
  const std::uint64_t size = dos.VirtualSize(real.size());
  // 10 frames, the hole, two more frames and 48 of the third's 100 bytes (whole 4-byte
  // stereo frames of the 50 that fit).
  const std::uint64_t data = 1000 + hole + 200 + 48;
  EXPECT_EQ(At32(real, 40), data);
  EXPECT_EQ(At32(real, 4), size - 8);
  EXPECT_EQ(size, 44 + data + list);
  EXPECT_LE(size, 0xFFFFFFFEull);
  EXPECT_EQ(real.substr(real.size() - list, 8), "LIST" + support::Le32(list - 8));
  EXPECT_NE(real.find("Bez opisu", real.size() - list), std::string::npos);
  const std::vector<std::string> lines = Mirrored(fake.console());
  const auto info =
      std::find(lines.begin(), lines.end(),
                std::string(base::Mz("Informacja: Zbiór WAV skrócony do granicy 4 GB")));
  ASSERT_NE(info, lines.end());
  EXPECT_EQ(*(info + 1), "C:\\WAV\\BIG.WAV");
  EXPECT_TRUE(ErrorBoxes(fake.console()).empty());
  EXPECT_EQ(driver::ConvertedCount, 1);
  EXPECT_TRUE(dos.Exists("C:\\WAV\\BIG.OBW"));
  ASSERT_EQ(report.lines.size(), 1u);
  EXPECT_EQ(report.lines[0].status, "cut");
  EXPECT_EQ(report.lines[0].message, std::string(base::Mz("Zbiór WAV skrócony do granicy 4 GB")));
  EXPECT_NEAR(report.lines[0].seconds, data / (48000.0 * 4), 0.001);
}

// Where the library tells the format of the PCM it produced, the header takes that.
TEST_F(BatchTest, WavHeaderTakesTheFormatTheLibraryDecoded) {
  fake_.dos().AddFile("C:\\MP2\\A.MP2", Mp2Bytes(1000));  // the header says 48 kHz stereo
  loader_->answer = [&](const host::DecoderArguments& a) -> std::uint16_t {
    if (a.command != host::Code(host::DecoderCommand::kFormat)) return toy_.Answer(*loader_, a);
    auto* out = static_cast<unsigned char*>(a.output);
    const unsigned char format[] = {0x44, 0xAC, 1, 0};  // 44100 Hz, 1 channel
    std::memcpy(out, format, sizeof format);
    *a.output_length = host::kDecoderFormatBytes;
    return 0;
  };
  driver::RunBatch();
  const std::string wav = Bytes("C:\\WAV\\A.WAV");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav[22], 1);
  EXPECT_EQ(At32(wav, 24), 44100u);
  EXPECT_EQ(At32(wav, 28), 44100u * 2);
  EXPECT_EQ(At32(wav, 40), 1000u);
  // The envelope is cut into blocks of the decoded rate too.
  EXPECT_EQ(At32(Bytes("C:\\WAV\\A.OBW"), 20), 441u);
}

// A format answer the WAV cannot carry is not taken: the header keeps the format of the
// source's first frame (48 kHz stereo here), and so do the envelope's blocks.
TEST_F(BatchTest, AFormatAnswerOutsideOneOrTwoChannelsOrWithoutARateIsNotTaken) {
  const struct {
    const char* name;
    std::array<unsigned char, 4> format;
    std::uint16_t length;
  } rows[] = {
      {"three channels", {0x44, 0xAC, 3, 0}, host::kDecoderFormatBytes},
      {"no channel", {0x44, 0xAC, 0, 0}, host::kDecoderFormatBytes},
      {"no rate", {0, 0, 1, 0}, host::kDecoderFormatBytes},
      {"an answer cut short", {0x44, 0xAC, 1, 0}, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fake_.dos().Delete("C:\\WAV\\A.WAV");
    fake_.dos().Delete("C:\\WAV\\A.OBW");
    fake_.dos().AddFile("C:\\MP2\\A.MP2", Mp2Bytes(1000));
    loader_->answer = [&](const host::DecoderArguments& a) -> std::uint16_t {
      if (a.command != host::Code(host::DecoderCommand::kFormat)) return toy_.Answer(*loader_, a);
      std::memcpy(a.output, row.format.data(), row.format.size());
      *a.output_length = row.length;
      return 0;
    };
    driver::RunBatch();
    const std::string wav = Bytes("C:\\WAV\\A.WAV");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav[22], 2);
    EXPECT_EQ(At32(wav, 24), 48000u);
    EXPECT_EQ(At32(wav, 28), 48000u * 4);
    EXPECT_EQ(At32(Bytes("C:\\WAV\\A.OBW"), 20), 480u);
  }
}

// A library that gives PCM without end cannot make the WAV hold more than the bytes fed
// can decode to; the file ends there and the batch goes on.
TEST_F(BatchTest, RunawayLibraryIsBoundedByWhatItWasFed) {
  const struct {
    const char* name;
    int calls_per_input;  // asks for input at the first find and then every so many; 0: never
    std::size_t most_pcm;
  } rows[] = {
      {"never asks for input", 0, 4608},
      {"asks for input now and then", 100, 3000 * 384 + 4608},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fake_.dos().AddFile("C:\\MP2\\A.MP2", Mp2Bytes(3000));
    fake_.dos().AddFile("C:\\MP2\\B.MP2", Mp2Bytes(1000));
    int calls = 0;
    loader_->answer = [&](const host::DecoderArguments& a) -> std::uint16_t {
      if (std::string_view(driver::SourceRecord.Name) == "B") return toy_.Answer(*loader_, a);
      switch (a.command) {
        case host::Code(host::DecoderCommand::kFeed):
          *a.available = 0;
          return 0;
        case host::Code(host::DecoderCommand::kFindFrame):
          return row.calls_per_input > 0 && calls++ % row.calls_per_input == 0
                     ? host::Code(host::DecoderResult::kFindNeedsInput)
                     : 0;
        case host::Code(host::DecoderCommand::kDecodeFrame):
          std::memset(a.output, 0x11, 4608);
          *a.output_length = 4608;
          return 0;
      }
      return 10;
    };
    driver::RunBatch();
    const std::string a = Bytes("C:\\WAV\\A.WAV");
    ASSERT_GE(a.size(), 44u);
    EXPECT_GT(At32(a, 40), 0u);
    EXPECT_LE(At32(a, 40), row.most_pcm);
    EXPECT_GT(At32(a, 40) + 4608, row.most_pcm) << "ended only at the bound";
    EXPECT_EQ(At32(Bytes("C:\\WAV\\B.WAV"), 40), 1000u);
  }
}

// One line for every file handled, in the order of the search, saying what became of it.
TEST_F(BatchTest, ReportSaysWhatBecameOfEachFile) {
  const double kBytesPerSecond = 48000.0 * 4;  // what the toy's header says
  const std::string unknown_format(base::Mz("Nieprawidłowy format zbioru"));
  const struct {
    const char* name;
    std::size_t mp2_bytes;
    bool delete_wav;
    const char* status;
    double seconds;
    bool wav_left;
    bool obw_left;
    std::uint16_t code;
    std::string message;
  } rows[] = {
      {"converted", 1000, false, "converted", 1000 / kBytesPerSecond, true, true, 0, ""},
      {"no frame in it", 60, false, "no-audio", 0, false, false, 215, unknown_format},
      {"WAV deleted once its envelope is made", 1000, true, "converted", 1000 / kBytesPerSecond,
       false, true, 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    report_->lines.clear();
    driver::Settings.DeleteWav = row.delete_wav;
    fake_.dos().AddFile("C:\\MP2\\A.MP2", Mp2Bytes(row.mp2_bytes));
    driver::RunBatch();
    ASSERT_EQ(report_->lines.size(), 1u);
    const fakes::FakeFileReport::Line& line = report_->lines[0];
    EXPECT_EQ(line.source, "C:\\MP2\\A.MP2");
    EXPECT_EQ(line.status, row.status);
    EXPECT_EQ(line.wav, row.wav_left ? "C:\\WAV\\A.WAV" : "");
    EXPECT_EQ(line.obw, row.obw_left ? "C:\\WAV\\A.OBW" : "");
    EXPECT_EQ(Exists("C:\\WAV\\A.OBW"), row.obw_left);
    EXPECT_NEAR(line.seconds, row.seconds, 1e-9);
    EXPECT_EQ(line.code, row.code);
    EXPECT_EQ(line.message, row.message);
    // The source's own length, by its bit rate, once a frame has been found.
    if (std::string_view(row.status) == "no-audio")
      EXPECT_LT(line.stream_seconds, 0);
    else
      EXPECT_NEAR(line.stream_seconds, row.mp2_bytes * 8 / (1000.0 * driver::SourceRecord.BitRate),
                  1e-9);
    fake_.dos().Delete("C:\\MP2\\A.MP2");
    fake_.dos().Delete("C:\\WAV\\A.WAV");
    fake_.dos().Delete("C:\\WAV\\A.OBW");
  }
}

// A read of the source that fails (a failing disk) fails the file, at its first block
// or in its middle: shown with its code's message and the source's name, no WAV or OBW
// left, not counted, and the library is never told that the input has ended. The next
// file converts.
TEST_F(BatchTest, ReadErrorInASourceFailsThatFile) {
  const struct {
    const char* name;
    int failing_read;  // the first two load the library and look at A's first frame
    std::vector<std::uint16_t> feeds;
  } rows[] = {
      {"at the first block", 3, {1000, 0}},
      {"in the middle", 5, {2048, 2048, 1000, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    toy_.feeds.clear();
    report_->lines.clear();
    fake_.console().log.clear();
    fake_.dos().Delete("C:\\RADIO\\ORVABOOT.TXT");  // read at the start once it is there
    fake_.dos().AddFile("C:\\MP2\\A.MP2", Mp2Bytes(9000));
    fake_.dos().AddFile("C:\\MP2\\B.MP2", Mp2Bytes(1000));
    fake_.dos().FailCall(fakes::FakeDos::Call::kRead, row.failing_read, 30);
    driver::RunBatch();
    EXPECT_EQ(toy_.feeds, row.feeds);
    EXPECT_FALSE(Exists("C:\\WAV\\A.WAV"));
    EXPECT_FALSE(Exists("C:\\WAV\\A.OBW"));
    using Boxes = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ErrorBoxes(fake_.console()),
              (Boxes{{std::string(base::Mz("Błąd podczas odczytu !")), "C:\\MP2\\A.MP2"}}));
    EXPECT_EQ(driver::ConvertedCount, 1);
    EXPECT_EQ(At32(Bytes("C:\\WAV\\B.WAV"), 40), 1000u);
    ASSERT_EQ(report_->lines.size(), 2u);
    EXPECT_EQ(report_->lines[0].status, "failed");
    EXPECT_EQ(report_->lines[0].code, 161);
    EXPECT_EQ(report_->lines[0].wav, "");
    EXPECT_EQ(fake_.dos().OpenHandles(), 0);
    fake_.dos().Delete("C:\\WAV\\B.WAV");
    fake_.dos().Delete("C:\\WAV\\B.OBW");
  }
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

// The operator's stop (the window closed, a signal) while A of A and B is decoded: A
// ends as a confirmed abort ends it, B is never started, and the closing dialog does not
// wait for an operator who has gone (here no key ever comes: a wait would never end).
// Raised at the fifth frame, or by the waiting question after Esc asked for it.
int idle_calls = 0;
void EndAHangingTest() {
  if (++idle_calls % 100000 == 0)
    static_cast<fakes::FakeKeyboard&>(host::keyboard()).keys.push_back(0x1C0D);
}
void StopWhileAsked() {
  EndAHangingTest();
  if (ui::windowDepth >= 2) host::RaiseOperatorStop();  // the question over the progress
}

TEST_F(BatchTest, OperatorsStopEndsTheFileAsAConfirmedAbortAndStartsNoOther) {
  const struct {
    const char* name;
    bool asked;  // Esc first: the stop comes while the question is up
  } rows[] = {{"while decoding", false}, {"while the question is up", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    host::LowerOperatorStop();
    fake_.console().log.clear();
    fake_.clock().delays.clear();
    screen_.keyboard->ends = false;
    screen_.keyboard->keys.clear();
    int decoded = 0;
    loader_->answer = [&](const host::DecoderArguments& a) {
      if (a.command == host::Code(host::DecoderCommand::kDecodeFrame) && ++decoded == 5) {
        if (row.asked)
          screen_.keyboard->keys.push_back(0x011B);
        else
          host::RaiseOperatorStop();
      }
      return toy_.Answer(*loader_, a);
    };
    runtime::IdleHook = row.asked ? StopWhileAsked : EndAHangingTest;
    ui::StartGraphics();  // the progress window and the question on the screen
    fake_.dos().AddFile("C:\\MP2\\A.MP2", Mp2Bytes(5000));
    fake_.dos().AddFile("C:\\MP2\\B.MP2", Mp2Bytes(700));
    driver::RunBatch();
    runtime::IdleHook = runtime::NoIdle;
    ui::CellWidth = ui::CellHeight = 0;  // the other tests run without the screen
    ui::RestoreGlyphVector();

    const std::string wav = Bytes("C:\\WAV\\A.WAV");
    ASSERT_GE(wav.size(), 44u + 500u);
    EXPECT_EQ(At32(wav, 40), 500u) << "the frames decoded before the stop";
    EXPECT_EQ(At32(wav, 4) + 8, wav.size()) << "completed: header and description";
    const std::string obw = Bytes("C:\\WAV\\A.OBW");
    ASSERT_GE(obw.size(), 128u);
    EXPECT_EQ(At32(obw, 4) + 8, obw.size()) << "the envelope computed";
    EXPECT_FALSE(Exists("C:\\WAV\\B.WAV"));
    EXPECT_FALSE(Exists("C:\\WAV\\B.OBW"));
    EXPECT_EQ(driver::ConvertedCount, 1);
    ASSERT_EQ(report_->lines.size(), 1u) << "B is not reported: it was never started";
    EXPECT_EQ(report_->lines[0].status, "stopped");
    EXPECT_EQ(report_->lines[0].obw, "C:\\WAV\\A.OBW");
    report_->lines.clear();
    EXPECT_TRUE(LastShownEndsWith("Zamienionych zbiorow *.MP2 ->    1"));
    EXPECT_TRUE(fake_.clock().delays.empty()) << "a dialog waited after the stop";
    const auto& log = fake_.console().log;
    const auto answered = [&](std::string_view answer) {
      return std::find(log.begin(), log.end(), "mirror: " + std::string(answer)) != log.end();
    };
    EXPECT_FALSE(answered(base::Mz("Odpowiedź: Nie")));
    EXPECT_EQ(answered(base::Mz("Odpowiedź: Tak")), row.asked);
    fake_.dos().Delete("C:\\WAV\\A.WAV");
    fake_.dos().Delete("C:\\WAV\\A.OBW");
  }
}

// The toy "decodes" a file to its own bytes: a file of the frame header and 16-bit
// stereo PCM gives that PCM (the header as its first sample frame). Stretches of a
// 1 kHz sine, each at its level in dBFS.
std::string SinePcmMp2(std::initializer_list<std::pair<double, double>> seconds_and_levels) {
  std::string bytes = kHeader;
  for (const auto& [seconds, level] : seconds_and_levels) {
    const double amplitude = 32768.0 * std::pow(10.0, level / 20.0);
    for (int i = 0; i < static_cast<int>(seconds * 48000); ++i) {
      const auto sample = static_cast<std::int16_t>(
          std::lround(amplitude * std::sin(2 * std::numbers::pi * 1000.0 * i / 48000)));
      for (int channel = 0; channel < 2; ++channel) {
        bytes += static_cast<char>(sample & 0xFF);
        bytes += static_cast<char>((sample >> 8) & 0xFF);
      }
    }
  }
  return bytes;
}

// With CzyPomiarGlosnosci=1 the PCM the WAV receives is measured as it goes: the report
// and the file's closing mirror line say its loudness; a stopped file is measured over
// what was decoded. Off, nothing is measured and the library is asked nothing more.
TEST_F(BatchTest, LoudnessOfThePcmWrittenGoesToTheReportAndTheMirror) {
  const std::size_t loud_frames = 5 * 48000 * 4 / kFrame;  // the first 5 s
  const struct {
    const char* name;
    bool measure;
    bool stop_after_loud_part;
    const char* mirror;  // the closing line, empty: none
    double lufs, lra;
  } rows[] = {
      {"whole file: 5 s at -20 dBFS, 5 s at -30", true, false, "", -22.6, -1},
      {"stopped after the loud part", true, true,
       "Głośność A.WAV: -20.0 LUFS, LRA 0.0 LU, szczyt -20.0 dBTP", -20.0, 0.0},
      {"not asked for", false, false, "", 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    host::LowerOperatorStop();
    fake_.console().log.clear();
    report_->lines.clear();
    loader_->calls.clear();
    toy_.seen = 0;
    std::size_t decoded = 0;
    loader_->answer = [&](const host::DecoderArguments& a) {
      if (a.command == host::Code(host::DecoderCommand::kDecodeFrame) && ++decoded == loud_frames &&
          row.stop_after_loud_part)
        host::RaiseOperatorStop();
      return toy_.Answer(*loader_, a);
    };
    driver::Settings.MeasureLoudness = row.measure;
    driver::Settings.SkipSummary = true;  // the file's lines are the last ones
    fake_.dos().AddFile("C:\\MP2\\A.MP2", SinePcmMp2({{5, -20}, {5, -30}}));
    driver::RunBatch();

    ASSERT_EQ(report_->lines.size(), 1u);
    const fakes::FakeFileReport::Line& line = report_->lines[0];
    EXPECT_EQ(line.status, row.stop_after_loud_part ? "stopped" : "converted");
    EXPECT_EQ(line.loudness_measured, row.measure);
    const std::vector<std::string> shown = Mirrored(fake_.console());
    const auto closing = std::find_if(shown.begin(), shown.end(), [](const std::string& text) {
      return text.rfind(base::Mz("Głośność "), 0) == 0;
    });
    if (row.measure) {
      EXPECT_NEAR(line.lufs, row.lufs, 0.1);
      if (row.lra >= 0) {
        EXPECT_NEAR(line.lra, row.lra, 0.1);
      }
      EXPECT_NEAR(line.true_peak, -20.0, 0.1);
      ASSERT_NE(closing, shown.end());
      EXPECT_EQ(closing + 1, shown.end()) << "the file's last line";
      if (*row.mirror) {
        EXPECT_EQ(*closing, base::Utf8ToMazovia(row.mirror));
      }
    } else {
      EXPECT_EQ(closing, shown.end());
    }
    // The library is asked for the format it decoded once the decoding is over, and when
    // measuring also at the first PCM.
    EXPECT_EQ(std::count_if(loader_->calls.begin(), loader_->calls.end(),
                            [](const host::DecoderArguments& call) {
                              return call.command == host::Code(host::DecoderCommand::kFormat);
                            }),
              row.measure ? 2 : 1);
    fake_.dos().Delete("C:\\MP2\\A.MP2");
  }
  host::LowerOperatorStop();
}

// With CzyOpisZrodla=1 the WAV's LIST INFO holds the description read for the source
// (here a .DAT with every key, Polish letters included) instead of the default one;
// with the key off it holds the default, byte for byte as ever.
TEST_F(BatchTest, SourceDescriptionGoesIntoTheWavOnlyWhenAskedFor) {
  using R = riff::DescriptionRecord;
  struct Field {
    const char* key;
    const char* value;  // UTF-8 here, Mazovia in the .DAT
    std::string_view (*get)(const R&);
  };
#define FIELD(key, value, member)                          \
  {                                                        \
    key, value, [](const R& r) { return r.member.view(); } \
  }
  const Field fields[] = {
      FIELD("Tyt", "Poranek: zażółć gęślą jaźń", icmt),
      FIELD("Pta", "Chór Łódzki", ipta),
      FIELD("Wyk", "Ściana Źródeł", iwyk),
      FIELD("Kom", "Ńandu Ćma", ikom),
      FIELD("Aut", "Ąnna Ęwa Óla Żaneta", iaut),
      FIELD("Pro", "Radio Wrocław", ipro),
      FIELD("Wyd", "Wydawnictwo", iwyd),
      FIELD("Rok", "2024", irok),
      FIELD("Kod", "PR-001", ikod),
      FIELD("Ktg", "MUZ", iktg),
      FIELD("BPM", "120", ibpm),
      FIELD("Zak", "1", izak),
      FIELD("Tot", "00:01.000", itot),
      FIELD("Int", "00:02.500", itin),
      FIELD("Out", "00:03.000", itou),
      FIELD("Mix", "00:04.000", itmx),
      FIELD("NwP", "00:05.000", itnp),
      FIELD("NwK", "00:06.000", itnk),
      FIELD("LpP", "00:07.000", itlp),
      FIELD("LpK", "00:08.000", itlk),
      FIELD("FrP", "00:09.000", itfp),
      FIELD("FrK", "00:10.000", itfk),
      FIELD("CRD", "2024-03-01", icrd),
      FIELD("ENG", "Inżynier dźwięku", ieng),
      FIELD("SFT", "zarysek", isft),
      FIELD("KEY", "audycja; poranek", ikey),
  };
#undef FIELD
  std::string dat;
  for (const Field& field : fields)
    dat += std::string(field.key) + "=" + base::Utf8ToMazovia(field.value) + "\r\n";
  fake_.dos().AddFile("C:\\MP2\\PORAN001.DAT", dat);
  fake_.dos().AddFile("C:\\MP2\\PORAN001.MP2", Mp2Bytes(1000));
  const auto wav_description = [&] {
    riff::DescriptionRecord back;
    riff::ReadInfoList("C:\\WAV\\PORAN001.WAV", back);
    EXPECT_EQ(runtime::LastFileError, 0);
    return back;
  };

  driver::RunBatch();
  const std::string today_wav = Bytes("C:\\WAV\\PORAN001.WAV");
  const std::string list = "LIST" + support::Le32(DefaultListSize() - 8) + "INFO";
  EXPECT_EQ(today_wav.substr(today_wav.size() - DefaultListSize(), 12), list);
  EXPECT_EQ(At32(today_wav, 4) + 8, today_wav.size());
  riff::DescriptionRecord back = wav_description();
  EXPECT_EQ(back.icmt, "Bez opisu");
  EXPECT_EQ(back.icrd, "2024-03-15");
  for (const Field& field : fields)
    if (std::string_view(field.key) != "Tyt" && std::string_view(field.key) != "CRD") {
      EXPECT_EQ(field.get(back), "") << field.key;
    }

  driver::Settings.KeepSourceDescription = true;
  driver::RunBatch();
  back = wav_description();
  for (const Field& field : fields)
    EXPECT_EQ(field.get(back), base::Utf8ToMazovia(field.value)) << field.key;
  const std::string wav = Bytes("C:\\WAV\\PORAN001.WAV");
  EXPECT_EQ(wav.substr(8, 36 + At32(today_wav, 40)), today_wav.substr(8, 36 + At32(today_wav, 40)))
      << "the same format and PCM";
  EXPECT_EQ(At32(wav, 4) + 8, wav.size());
  EXPECT_NE(wav.find("Poranek: za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1"), std::string::npos)
      << "stored in Windows-1250";

  // Without a creation date of its own the WAV gets the default's, today.
  fake_.dos().AddFile("C:\\MP2\\PORAN001.DAT", "Tyt=Bez daty\r\n");
  driver::RunBatch();
  back = wav_description();
  EXPECT_EQ(back.icmt, "Bez daty");
  EXPECT_EQ(back.icrd, "2024-03-15");

  driver::Settings.KeepSourceDescription = false;
  driver::RunBatch();
  EXPECT_EQ(Bytes("C:\\WAV\\PORAN001.WAV"), today_wav) << "off again: today's WAV";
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

// The keys beyond the design each add a row under the deletion's, only when on; the
// closing stars follow the last row.
TEST_F(BatchTest, TitleBlockShowsTheKeysBeyondTheDesignOnlyWhenOn) {
  const std::string description(base::Mz("Opis zbioru MP2 w WAV: TAK"));
  const std::string loudness(base::Mz("Pomiar głośności R128: TAK"));
  const std::string stars(46, '*');
  const struct {
    const char* name;
    bool keep_description, measure_loudness;
    std::vector<std::string> tail;  // the lines after the deletion's
    int stars_y;
  } rows[] = {
      {"both off: the design's block", false, false, {stars}, 165},
      {"the description", true, false, {description, stars}, 180},
      {"the loudness", false, true, {loudness, stars}, 180},
      {"both", true, true, {description, loudness, stars}, 195},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fake_.console().log.clear();
    screen_.video->SetFillStyle(1, 0);  // a black screen for each block
    screen_.video->Bar(0, 0, 639, 479);
    driver::Settings.KeepSourceDescription = row.keep_description;
    driver::Settings.MeasureLoudness = row.measure_loudness;
    driver::RunBatch();
    std::vector<std::string> lines;
    for (const std::string& entry : fake_.console().log)
      if (entry.rfind("mirror: ", 0) == 0) lines.push_back(entry.substr(8));
    ASSERT_GE(lines.size(), 8u + row.tail.size());
    EXPECT_EQ(lines[7], std::string(base::Mz("Kasowanie zbiorów WAV: NIE")));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.begin() + 8 + row.tail.size()),
              row.tail);
    // The stars' row is drawn where the list ends, and nothing below it.
    const auto white_in = [&](int from, int to) {
      for (int y = from; y < to; ++y)
        for (int x = 128; x < 640; ++x)
          if (screen_.video->Pixel(x, y) == 15) return true;
      return false;
    };
    EXPECT_TRUE(white_in(row.stars_y, row.stars_y + 8));
    EXPECT_FALSE(white_in(row.stars_y + 10, 240));
    EXPECT_FALSE(white_in(136, 150)) << "the row at 135 stays empty";
  }
}

}  // namespace
