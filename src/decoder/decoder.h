// The decoder library DAZ_ADE2.BIN: read from the start-up directory into a heap block,
// loaded from there, called through its one entry, released at the end of the batch.
// A start-up directory without it falls back on the library installed with the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/decoder_loader.h"

namespace decoder {

// The library keeps one decoding state per stream number; the batch decodes on 0.
using DecoderStream = std::uint8_t;

// Commands of the library and the results the program relies on.
inline constexpr std::uint8_t kResetCommand = 0;
inline constexpr std::uint8_t kDecodeFrameCommand = 1;
inline constexpr std::uint8_t kFindFrameCommand = 2;
// A feed of 0 bytes tells the library that the file has ended, so that it decodes the
// frame it still holds.
inline constexpr std::uint8_t kFeedCommand = 5;
// The rate and channels of the PCM decoded so far, as two 16-bit little-endian numbers
// in the output buffer; a library that does not know it answers otherwise.
inline constexpr std::uint8_t kFormatCommand = 6;
inline constexpr std::uint16_t kFormatBytes = 4;
inline constexpr std::uint16_t kDecoderReady = 0;
inline constexpr std::uint16_t kFindNeedsInput = 3;
inline constexpr std::uint16_t kDecodeNeedsInput = 6;

// The installed library's directory, relative to the directory of the program's file
// (DOS's ParamStr(0)); the install rules put it there.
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
  std::uint16_t load_result = 0;
};

extern DecoderLibraryRecord DecoderLibrary;

// Returns with the library loaded and both streams reset, or ends the program: out of
// memory or a missing, short, oversized or foreign file through runtime::FatalError, a reset of
// stream 0 not answering 0 with error number 0.
void LoadDecoderLibrary();
std::uint16_t CallDecoder(void* input, std::uint16_t* available, std::uint8_t command,
                          DecoderStream stream, void* output, std::uint16_t* output_length);
// Frees the block and logs it; nothing happens when no library is loaded.
void ReleaseDecoderLibrary();

// The boot-log line of a block at that linear address for an image of that size.
std::string DecoderMemoryLine(std::uint64_t start, std::uint32_t image_size);

}  // namespace decoder
