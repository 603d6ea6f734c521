// Loading and releasing the decoder library on the in-memory DOS with a scripted loader.
#include <cstdint>
#include <memory>
#include <string>

#include "base/mazovia.h"
#include "decoder/decoder.h"
#include "driver/error_exit.h"
#include "driver/run.h"
#include "fakes/fake_decoder_loader.h"
#include "fakes/fake_machine.h"
#include "fakes/fake_screen.h"
#include "gtest/gtest.h"
#include "runtime/exit.h"
#include "runtime/file_layer.h"
#include "runtime/startup_directory.h"

namespace {

constexpr char kLibrary[] = "C:\\AUDIO\\DAZ_ADE2.BIN";
constexpr char kBootLog[] = "C:\\AUDIO\\ORVABOOT.TXT";

// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256 is
// 1, so a block read twice or out of place shows up. Images of different sizes begin alike and
// differ in length.
std::string Image(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

std::string Text(std::string_view mazovia) {
  return std::string(mazovia);
}

class LoadTest : public ::testing::Test {
 protected:
  // The current directory is set apart from the start-up directory, so a lookup in the wrong one
  // finds a different file or none. DecoderLibrary, OpenMode and StartupDirectory are globals
  // shared between tests and therefore set afresh here.
  LoadTest() {
    auto loader = std::make_unique<fakes::FakeDecoderLoader>();
    // The machine takes ownership on the next line; this plain pointer stays for inspection and is
    // valid only while the machine keeps the loader.
    loader_ = loader.get();
    fake_.machine().decoder_loader = std::move(loader);
    fake_.dos().AddDirectory("C:\\AUDIO");
    fake_.dos().AddDirectory("C:\\ELSEWHERE");
    fake_.dos().ChangeDirectory("C:\\ELSEWHERE");
    runtime::StartupDirectory = "C:\\AUDIO";
    decoder::DecoderLibrary = {};
    runtime::OpenMode = 2;
    driver::InstallProgramHooks();  // the fatal end leaves the screen as the program's does
  }

  // Runs LoadDecoderLibrary; the exit code when it ended the program, else -1.
  int Load() {
    try {
      decoder::LoadDecoderLibrary();
    } catch (const host::ProcessExit& exit) {
      return exit.code;
    }
    return -1;
  }

  // A boot log that was never written reads as empty, the same as an empty file.
  std::string BootLog() { return fake_.dos().FileBytes(kBootLog).value_or(""); }
  // Compares whole entries, so the size in "Allocate 30242" has to match to the last digit.
  bool Logged(const std::string& entry) {
    for (const std::string& line : fake_.dos().log)
      if (line == entry) return true;
    return false;
  }

  fakes::FakeMachine fake_;
  fakes::FakeDecoderLoader* loader_ = nullptr;
};

TEST_F(LoadTest, LoadsTheImageReadFromTheStartupDirectory) {
  const std::string image = Image(30210);
  fake_.dos().AddFile(kLibrary, image);
  // A decoy of another size: had the search used the current directory, the size and image checks
  // below would fail.
  fake_.dos().AddFile("C:\\ELSEWHERE\\DAZ_ADE2.BIN", Image(500));  // the current directory's
  ASSERT_EQ(Load(), -1);
  const decoder::DecoderLibraryRecord& library = decoder::DecoderLibrary;
  EXPECT_EQ(library.image_size, 30210u);
  // The block is 32 bytes larger than the image, 30210 + 32, which leaves room to move the image
  // up to a 16-byte boundary.
  EXPECT_TRUE(Logged("Allocate 30242"));
  // The image loaded is the bytes read, on the first 16-byte boundary inside the block.
  EXPECT_EQ(loader_->image, image);
  EXPECT_EQ(loader_->image_address, library.entry);
  const auto block = reinterpret_cast<std::uintptr_t>(library.memory_block);
  const auto entry = reinterpret_cast<std::uintptr_t>(library.entry);
  EXPECT_EQ(entry % 16, 0u);
  // The entry lies strictly above the block, so a block already on a boundary still moves up by a
  // full 16 bytes: 0x1000 gives 0x1010, and so does 0x1001.
  EXPECT_GT(entry, block);
  EXPECT_LE(entry, block + 16);
  // Both streams reset with empty pointers; stream 0's answer kept.
  ASSERT_EQ(loader_->calls.size(), 2u);
  // The stream number doubles as the index of the call, so the order, stream 0 before stream 1, is
  // checked as well.
  for (std::uint8_t stream : {0, 1}) {
    const host::DecoderArguments& call = loader_->calls[stream];
    EXPECT_EQ(call.command, host::Code(host::DecoderCommand::kReset));
    EXPECT_EQ(call.stream, stream);
    EXPECT_EQ(call.input, nullptr);
    EXPECT_EQ(call.available, nullptr);
    EXPECT_EQ(call.output, nullptr);
    EXPECT_EQ(call.output_length, nullptr);
  }
  EXPECT_EQ(library.load_result, host::DecoderResult::kOk);
  // The whole log is compared, so a successful load writes this one line and nothing else.
  EXPECT_EQ(BootLog(), decoder::DecoderMemoryLine(block, 30210) + "\r\n");
  EXPECT_EQ(fake_.dos().OpenHandles(), 0);
  EXPECT_EQ(runtime::OpenMode, 2) << "the open mode in force came back";
}

// An installed program keeps its library in ..\LIB\ZARYSEK from its own directory; it is
// read only when the start-up directory holds none, so a library there still wins.
// A library that others could have written (Dos::MayRunAsCode) counts as missing.
TEST_F(LoadTest, InstalledLibraryServesWhenTheStartupDirectoryHasNone) {
  EXPECT_EQ(decoder::kInstalledLibraryDirectory, "../lib/zarysek");
  const std::string installed = "C:\\OPT\\LIB\\ZARYSEK\\DAZ_ADE2.BIN";
  // The image size tells which file was loaded: 300 bytes from the start-up directory, 700 from
  // the installed one. A program in the root has no C:\OPT above it, so its relative path misses
  // the installed file.
  const struct {
    const char* name;
    std::string program;
    bool in_startup;
    bool installed;
    std::vector<std::string> untrusted;
    std::string loaded;  // empty: the program ends, the library not found
  } rows[] = {
      {"installed only", "C:\\OPT\\BIN\\ZARYSEK.EXE", false, true, {}, Image(700)},
      {"both", "C:\\OPT\\BIN\\ZARYSEK.EXE", true, true, {}, Image(300)},
      {"the program's file unnamed", "", false, true, {}, ""},
      {"installed elsewhere", "C:\\ZARYSEK.EXE", false, true, {}, ""},
      {"the start-up one untrusted",
       "C:\\OPT\\BIN\\ZARYSEK.EXE",
       true,
       true,
       {kLibrary},
       Image(700)},
      {"both untrusted", "C:\\OPT\\BIN\\ZARYSEK.EXE", true, true, {kLibrary, installed}, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new machine for each row, with its own files, log and loader; the start-up directory set
    // by the fixture still applies.
    fakes::FakeMachine fake;
    auto loader = std::make_unique<fakes::FakeDecoderLoader>();
    fakes::FakeDecoderLoader* seen = loader.get();
    fake.machine().decoder_loader = std::move(loader);
    fake.dos().AddDirectory("C:\\AUDIO");
    fake.dos().AddDirectory("C:\\OPT\\BIN");
    fake.dos().program_name = row.program;
    fake.dos().untrusted_code = row.untrusted;
    if (row.in_startup) fake.dos().AddFile(kLibrary, Image(300));
    if (row.installed) fake.dos().AddFile("C:\\OPT\\LIB\\ZARYSEK\\DAZ_ADE2.BIN", Image(700));
    // Makes sure the installed file really is where the row claims, so that a failed load cannot
    // come from a misplaced file.
    ASSERT_TRUE(fake.dos().Exists(installed) || !row.installed);
    decoder::DecoderLibrary = {};
    // A missing library ends the program with exit code 0, so -1 is what marks a load that
    // returned.
    EXPECT_EQ(Load(), row.loaded.empty() ? 0 : -1);
    EXPECT_EQ(seen->image, row.loaded);
    EXPECT_EQ(fake.dos().FileBytes(kBootLog).value_or("").starts_with("Przydzielona pamiec RAM"),
              !row.loaded.empty())
        << "the boot log stays in the start-up directory";
    EXPECT_EQ(fake.dos().OpenHandles(), 0);
  }
}

// The end is the start plus the image plus the 32 extra bytes: 398416 + 30210 + 32 = 428658.
TEST_F(LoadTest, MemoryLineGivesStartAndEndInDecimal) {
  EXPECT_EQ(decoder::DecoderMemoryLine(398416, 30210),
            "Przydzielona pamiec RAM dla biblioteki MP2       -> od 398416 do 428658");
}

// 65,504 bytes and more would be cut by a 16-bit size; the real size is taken.
TEST_F(LoadTest, LargeImageIsReadWhole) {
  const std::string image = Image(200000);
  fake_.dos().AddFile(kLibrary, image);
  ASSERT_EQ(Load(), -1);
  EXPECT_EQ(decoder::DecoderLibrary.image_size, 200000u);
  // The 32 extra bytes are why 65,504 is the limit for 16 bits: 65504 + 32 = 65536. Here 200000 +
  // 32 = 200032.
  EXPECT_TRUE(Logged("Allocate 200032"));
  EXPECT_EQ(loader_->image, image);
}

// DOS refuses to open a read-only file with access mode 2, the mode the fixture leaves in force,
// so the load must not depend on that mode.
TEST_F(LoadTest, ReadOnlyLibraryLoads) {
  fake_.dos().AddFile(kLibrary, Image(1000));
  fake_.dos().SetReadOnly(kLibrary);
  EXPECT_EQ(Load(), -1);
  EXPECT_EQ(loader_->image, Image(1000));
}

TEST_F(LoadTest, FailuresEndWithTheirMessage) {
  const std::string not_found = Text(base::Mz("Nie znaleziono zbioru DAZ_ADEx.BIN"));
  const std::string no_memory =
      Text(base::Mz("Brak pamieci do zaladowania biblioteki dekompresji MP2"));
  // The allocates column records how far the load got. A missing file and an unreadable size still
  // reach the allocation but not the read; a short or foreign file is refused only after the read.
  const struct {
    const char* name;
    bool file;
    bool foreign;
    bool short_read;
    bool size_fails;
    std::uint64_t free_memory;
    std::string message;
    bool allocates;
    // Rows that leave this out get 1000 bytes; only the oversized image sets it.
    std::size_t size = 1000;
  } rows[] = {
      {"missing file", false, false, false, false, 512000, not_found, true},
      {"short file", true, false, true, false, 512000, not_found, true},
      {"size unreadable", true, false, false, true, 512000, not_found, true},
      {"foreign file", true, true, false, false, 512000, not_found, true},
      {"one byte too little memory", true, false, false, false, 1000 + 31, no_memory, false},
      // Refused before the memory check and the read, so not "no memory" either.
      {"far larger than any decoder", true, false, false, false, 512000, not_found, false,
       decoder::kMaxImageSize + 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fakes::FakeMachine fake;
    auto loader = std::make_unique<fakes::FakeDecoderLoader>();
    loader->is_decoder = !row.foreign;
    fake.machine().decoder_loader = std::move(loader);
    fake.dos().AddDirectory("C:\\AUDIO");
    if (row.file) fake.dos().AddFile(kLibrary, Image(row.size));
    if (row.short_read) fake.dos().FailCall(fakes::FakeDos::Call::kRead, 1, 0);
    if (row.size_fails) fake.dos().FailCall(fakes::FakeDos::Call::kSize, 1, 6);
    // An image of 1000 bytes needs 1032, so the row with 1000 + 31 falls short by exactly one
    // byte.
    fake.dos().max_avail = row.free_memory;
    EXPECT_EQ(Load(), 0);
    // The exit code is 0 for each failure, so the message is what tells them apart; comparing the
    // whole list also rules out further lines.
    EXPECT_EQ(fake.console().lines, std::vector<std::string>{row.message});
    bool allocated = false;
    for (const std::string& line : fake.dos().log) allocated |= line.starts_with("Allocate");
    EXPECT_EQ(allocated, row.allocates);
    // The memory line is written only for a file that opened.
    const std::string log = fake.dos().FileBytes(kBootLog).value_or("");
    EXPECT_EQ(log.starts_with("Przydzielona pamiec RAM"),
              row.file && row.allocates && !row.size_fails)
        << log;
    bool read = false;
    for (const std::string& line : fake.dos().log) read |= line.starts_with("Read");
    // Nothing may be read when the file did not open, its size is unknown or the load was refused
    // before the allocation.
    EXPECT_EQ(read, row.file && row.allocates && !row.size_fails);
    EXPECT_EQ(fake.dos().OpenHandles(), 0);
  }
}

// Both streams are reset before the answer for stream 0 is acted on. The 7 stays in load_result,
// while the message shows error number 0.
TEST_F(LoadTest, ResetOfStreamZeroNotReadyEndsWithErrorNumberZero) {
  fakes::InstallScreenFakes(fake_.machine());
  driver::InstallErrorExitProcedure();  // as the start-up diagnostics leave it
  fake_.dos().AddFile(kLibrary, Image(100));
  loader_->reset_result = 7;
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(host::Code(decoder::DecoderLibrary.load_result), 7);
  ASSERT_EQ(loader_->calls.size(), 2u) << "stream 1 is reset too";
  ASSERT_FALSE(fake_.console().lines.empty());
  // Only the first console line is fixed here; others may follow it.
  EXPECT_EQ(fake_.console().lines.front(), Text(base::Mz("Błąd numer: 0")));
}

TEST_F(LoadTest, CallDecoderPassesTheSixArgumentsInOrder) {
  fake_.dos().AddFile(kLibrary, Image(100));
  ASSERT_EQ(Load(), -1);
  // Set after Load, so the resets during loading still get the loader's usual answer. The result
  // combines two arguments: command code 1 and stream 1 give 1 * 10 + 1 = 11.
  loader_->answer = [](const host::DecoderArguments& a) {
    return static_cast<std::uint16_t>(a.command * 10 + a.stream);
  };
  // Only the addresses of the buffers are compared, so their contents are left unset.
  unsigned char input[4096];
  unsigned char output[4608];
  std::uint16_t available = 2048;
  std::uint16_t length = 4608;
  EXPECT_EQ(host::Code(decoder::CallDecoder(input, &available, host::DecoderCommand::kDecodeFrame,
                                            1, output, &length)),
            11);
  // The record keeps the arguments of the latest call, and the pointers must be the caller's own,
  // not copies of what they point to.
  const host::DecoderArguments& slots = decoder::DecoderLibrary.arguments;
  EXPECT_EQ(slots.input, input);
  EXPECT_EQ(slots.available, &available);
  EXPECT_EQ(slots.command, host::Code(host::DecoderCommand::kDecodeFrame));
  EXPECT_EQ(slots.stream, 1);
  EXPECT_EQ(slots.output, output);
  EXPECT_EQ(slots.output_length, &length);
  EXPECT_EQ(loader_->calls.back().output_length, &length);
}

TEST_F(LoadTest, ReleaseFreesTheBlockOnceAndLogsIt) {
  fake_.dos().AddFile(kLibrary, Image(30210));
  ASSERT_EQ(Load(), -1);
  const std::string after_load = BootLog();
  decoder::ReleaseDecoderLibrary();
  // The second release must do nothing: one unload and one log line are expected in total.
  decoder::ReleaseDecoderLibrary();
  // The size freed is the size allocated, 30210 + 32, not the size of the image.
  EXPECT_TRUE(Logged("Free 30242"));
  EXPECT_TRUE(fake_.dos().allocations.empty());
  EXPECT_EQ(loader_->unloads, 1);
  EXPECT_EQ(BootLog(), after_load + "Zwolniona pamiec biblioteki MPx\r\n");
}

}  // namespace
