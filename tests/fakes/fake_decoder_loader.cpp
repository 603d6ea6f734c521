/*
 * Load drops the previous image before it takes a new one, and Call records its arguments even
 * when nothing is loaded, so a test can check what happened and when.
 */
#include "fakes/fake_decoder_loader.h"

namespace fakes {

bool FakeDecoderLoader::Load(const void* bytes, std::uint32_t size) {
  Unload();
  ++loads;
  image.assign(static_cast<const char*>(bytes), size);
  image_address = bytes;
  loaded = is_decoder;
  return loaded;
}

std::uint16_t FakeDecoderLoader::Call(const host::DecoderArguments& arguments) {
  calls.push_back(arguments);
  if (!loaded) ++calls_while_unloaded;
  if (arguments.command == 0) return arguments.stream == 0 ? reset_result : 0;
  return answer ? answer(arguments) : 0;
}

void FakeDecoderLoader::Unload() {
  if (loaded) ++unloads;
  loaded = false;
}

}  // namespace fakes
