// A decoder loader for unit tests: it keeps a copy of the image it was given and
// answers calls from a script instead of running anything. Knobs: the image is not a
// decoder; the reset of stream 0 answers non-zero; an answer for every other command.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/decoder_loader.h"

namespace fakes {

class FakeDecoderLoader : public host::DecoderLoader {
 public:
  bool Load(const void* image, std::uint32_t size) override;
  std::uint16_t Call(const host::DecoderArguments& arguments) override;
  void Unload() override;

  // Knobs.
  bool is_decoder = true;
  std::uint16_t reset_result = 0;  // the answer to a reset of stream 0; other streams get 0
  // Answers every command but reset; when unset, 0.
  std::function<std::uint16_t(const host::DecoderArguments&)> answer;

  // Inspection.
  std::string image;  // the bytes of the last Load, whatever it decided
  const void* image_address = nullptr;
  bool loaded = false;
  int loads = 0;
  int unloads = 0;                            // unloads of a loaded image
  int calls_while_unloaded = 0;               // a programming error of the caller
  std::vector<host::DecoderArguments> calls;  // every call, in order
};

}  // namespace fakes
