#include "decoder/decoder.h"

#include <algorithm>

#include "base/mazovia.h"
#include "base/text.h"
#include "host/machine.h"
#include "runtime/boot_log.h"
#include "runtime/exit.h"
#include "runtime/file_layer.h"
#include "runtime/startup_directory.h"

namespace decoder {

DecoderLibraryRecord DecoderLibrary;

namespace {

// The block is larger than the image by this much, so that the image can start on a
// 16-byte boundary inside it.
constexpr std::uint32_t kBlockSlack = 32;
// A block read moves at most 65,535 records.
constexpr std::uint32_t kReadPiece = 0x8000;
constexpr std::string_view kLibraryFile = "DAZ_ADE2.BIN";

std::uint64_t LinearAddress(const void* block) {
  return reinterpret_cast<std::uintptr_t>(block);
}

// The next 16-byte boundary after the block's start (one to sixteen bytes in).
void* EntryOf(void* block) {
  const std::uint64_t skip = 16 - LinearAddress(block) % 16;
  return static_cast<unsigned char*>(block) + skip;
}

// Where an installed program keeps its library: kInstalledLibraryDirectory from the
// program's own directory, exactly that host directory (a LIB/ZARYSEK beside
// lib/zarysek is another one). Empty when there is none on any drive.
base::String255 InstalledLibraryName() {
  return base::String255(host::dos().InstalledFileName(std::string(kInstalledLibraryDirectory) +
                                                       "/" + std::string(kLibraryFile)));
}

// For reading only: a read-only copy must load too. The library is native code that
// runs as soon as it is loaded, so one that others could have put there or changed (see
// Dos::MayRunAsCode) is as good as missing.
bool OpenReadOnly(runtime::DataFile& file, const base::String255& name) {
  if (name.empty()) return false;
  runtime::Assign(file, name);
  runtime::ResetReadOnly(file, 1);
  if (runtime::IoResult() != 0) return false;
  if (host::dos().MayRunAsCode(file.handle)) return true;
  runtime::Close(file);
  runtime::IoResult();
  return false;
}

// Opens the library of the start-up directory or, when it has none, the one installed
// with the program. Returns whether it opened; the size is 0 otherwise.
bool OpenImage(runtime::DataFile& file, std::uint32_t& size) {
  runtime::IoResult();  // an error left pending by earlier work is not this file's
  size = 0;
  if (!OpenReadOnly(file, runtime::StartupDirectory + "\\" + kLibraryFile) &&
      !OpenReadOnly(file, InstalledLibraryName()))
    return false;
  size = static_cast<std::uint32_t>(std::max(runtime::FileSize(file), std::int32_t{0}));
  if (runtime::IoResult() == 0) return true;
  runtime::Close(file);
  runtime::IoResult();
  size = 0;
  return false;
}

// Reads the image and closes the file; false when any of it failed or came short.
bool ReadImage(runtime::DataFile& file, void* to, std::uint32_t size) {
  auto* at = static_cast<unsigned char*>(to);
  while (size > 0) {
    const auto piece = static_cast<std::uint16_t>(std::min(size, kReadPiece));
    runtime::BlockRead(file, at, piece);
    at += piece;
    size -= piece;
  }
  runtime::Close(file);
  return runtime::IoResult() == 0;
}

[[noreturn]] void NoMemory(runtime::DataFile& file, bool opened) {
  if (opened) runtime::Close(file);
  runtime::IoResult();
  runtime::FatalError(base::Mz("Brak pamieci do zaladowania biblioteki dekompresji MP2"));
}

// A file that is not a decoder of this interface is as good as missing.
[[noreturn]] void NoLibrary() {
  runtime::FatalError(base::Mz("Nie znaleziono zbioru DAZ_ADEx.BIN"));
}

}  // namespace

std::string DecoderMemoryLine(std::uint64_t start, std::uint32_t image_size) {
  return std::string(base::Mz("Przydzielona pamiec RAM dla biblioteki MP2       -> od ")) +
         base::NumberText(static_cast<std::int64_t>(start)) + " do " +
         base::NumberText(static_cast<std::int64_t>(start + image_size + kBlockSlack));
}

void LoadDecoderLibrary() {
  runtime::DataFile file;
  std::uint32_t size = 0;
  const bool opened = OpenImage(file, size);
  // Far larger than any decoder: refused before memory is taken or anything is read.
  if (opened && size > kMaxImageSize) {
    runtime::Close(file);
    runtime::IoResult();
    NoLibrary();
  }
  DecoderLibrary.image_size = size;
  host::Dos& dos = host::dos();
  const std::uint64_t block_size = std::uint64_t{size} + kBlockSlack;
  if (dos.MaxAvail() < block_size) NoMemory(file, opened);
  void* block = dos.Allocate(static_cast<std::uint32_t>(block_size));
  if (block == nullptr) NoMemory(file, opened);  // the host may still refuse
  DecoderLibrary.memory_block = block;
  if (opened) runtime::LogBootLine(DecoderMemoryLine(LinearAddress(block), size));
  DecoderLibrary.entry = EntryOf(block);
  if (!opened || !ReadImage(file, DecoderLibrary.entry, size) ||
      !host::decoder_loader().Load(DecoderLibrary.entry, size))
    NoLibrary();
  DecoderLibrary.load_result =
      CallDecoder(nullptr, nullptr, host::DecoderCommand::kReset, 0, nullptr, nullptr);
  CallDecoder(nullptr, nullptr, host::DecoderCommand::kReset, 1, nullptr, nullptr);
  if (DecoderLibrary.load_result != host::DecoderResult::kOk) runtime::EndWithErrorNumber(0);
}

// Interrupts need no masking around the call here: the host delivers input events only
// when the program polls for them, never in the middle of a library call.
host::DecoderResult CallDecoder(void* input, std::uint16_t* available, host::DecoderCommand command,
                                DecoderStream stream, void* output, std::uint16_t* output_length) {
  DecoderLibrary.arguments = {input, available, host::Code(command), stream, output, output_length};
  return static_cast<host::DecoderResult>(host::decoder_loader().Call(DecoderLibrary.arguments));
}

void ReleaseDecoderLibrary() {
  if (DecoderLibrary.memory_block == nullptr) return;
  host::decoder_loader().Unload();
  host::dos().Free(DecoderLibrary.memory_block, DecoderLibrary.image_size + kBlockSlack);
  DecoderLibrary.memory_block = nullptr;
  DecoderLibrary.entry = nullptr;
  runtime::LogBootLine(base::Mz("Zwolniona pamiec biblioteki MPx"));
}

}  // namespace decoder
