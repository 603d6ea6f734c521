// The decoder library DAZ_ADE2.BIN: read from the start-up directory into a heap block,
// loaded from there, called through its one entry, released at the end of the batch.
// A start-up directory without it falls back on the library installed with the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/decoder_loader.h"
#include "host/decoder_protocol.h"

namespace decoder {

// The library keeps one decoding state per stream number; the batch decodes on 0.
using DecoderStream = std::uint8_t;

// The installed library's directory, a host path relative to the directory of the
// program's file, in the host's own case ("../lib/zarysek"); the install rules put it
// there.
inline constexpr std::string_view kInstalledLibraryDirectory = ZARYSEK_LIBRARY_FROM_PROGRAM;

// A library file larger than this is no decoder (ours is some tens of kilobytes): it is
// refused before it is read.
inline constexpr std::uint32_t kMaxImageSize = 8u << 20;

struct DecoderLibraryRecord {
  // The file's real size: a 16-bit size would cut an image of 64 KB or more.
  std::uint32_t image_size = 0;
  void* memory_block = nullptr;  // image_size + 32 bytes from the heap
  void* entry = nullptr;         // the first 16-byte boundary after the block's start
  host::DecoderArguments arguments;
  host::DecoderResult load_result = host::DecoderResult::kOk;
};

extern DecoderLibraryRecord DecoderLibrary;

// Returns with the library loaded and both streams reset, or ends the program: out of
// memory or a missing, short, oversized or foreign file through runtime::FatalError, a reset of
// stream 0 not answering 0 with error number 0.
void LoadDecoderLibrary();
host::DecoderResult CallDecoder(void* input, std::uint16_t* available, host::DecoderCommand command,
                                DecoderStream stream, void* output, std::uint16_t* output_length);
// Frees the block and logs it; nothing happens when no library is loaded.
void ReleaseDecoderLibrary();

// The boot-log line of a block at that linear address for an image of that size.
std::string DecoderMemoryLine(std::uint64_t start, std::uint32_t image_size);

}  // namespace decoder
