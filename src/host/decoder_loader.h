// DecoderLoader: loads the decoder library's code image from memory and calls its entry.
//
// The image is the file DAZ_ADE2.BIN as the program read it into its heap block. On Linux
// it is a shared object exporting two C symbols: the interface tag (kDecoderTagSymbol, a
// DecoderInterfaceTag equal to kDecoderInterfaceTag) and the entry (kDecoderEntrySymbol,
// of type DecoderEntry). An image without both is not a decoder of this interface.
//
// An implementation provides Load, which refuses (false) an image that is not such a
// decoder and replaces an image loaded before; Call, which passes the arguments to the
// entry unchanged and gives back its 16-bit result (host/decoder_protocol.h); and
// Unload, after which nothing of the image runs. What runs is the image given, not a
// file found elsewhere.
#pragma once

#include <cstdint>
#include <cstring>

namespace host {

// The arguments of one call, in the library's order. Pointers not used are null.
struct DecoderArguments {
  void* input = nullptr;                   // the input buffer
  std::uint16_t* available = nullptr;      // bytes available at the input buffer's start
  std::uint8_t command = 0;                // a DecoderCommand (host/decoder_protocol.h)
  std::uint8_t stream = 0;                 // the decoding state to use
  void* output = nullptr;                  // the output buffer
  std::uint16_t* output_length = nullptr;  // in: output capacity; out: bytes produced
};

extern "C" {
using DecoderEntry = std::uint16_t(void* input, std::uint16_t* available, std::uint8_t command,
                                   std::uint8_t stream, void* output, std::uint16_t* output_length);
}

struct DecoderInterfaceTag {
  char name[12];
  std::uint32_t version;
};

inline constexpr char kDecoderEntrySymbol[] = "daz_ade2_entry";
inline constexpr char kDecoderTagSymbol[] = "daz_ade2_interface";
inline constexpr DecoderInterfaceTag kDecoderInterfaceTag{"DAZ_ADE2", 1};

inline bool IsDecoderInterface(const DecoderInterfaceTag& tag) {
  return std::memcmp(tag.name, kDecoderInterfaceTag.name, sizeof tag.name) == 0 &&
         tag.version == kDecoderInterfaceTag.version;
}

// An implementation must provide:
class DecoderLoader {
 public:
  virtual ~DecoderLoader() = default;
  // Loads the `size` bytes at `image` (the loader keeps its own copy, so the caller's
  // bytes may change afterwards). False, with nothing loaded, when they are not a
  // decoder of this interface. A loaded image is unloaded first.
  virtual bool Load(const void* image, std::uint32_t size) = 0;
  // Calls the loaded image's entry with the arguments and gives back its result.
  // Calling with nothing loaded is a programming error.
  virtual std::uint16_t Call(const DecoderArguments& arguments) = 0;
  // Unloads the image; nothing happens when none is loaded.
  virtual void Unload() = 0;
};

}  // namespace host
