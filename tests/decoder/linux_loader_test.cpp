// The Linux loader: the image comes from memory and must carry this interface's tag.
#include <dlfcn.h>
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "gtest/gtest.h"
#include "host/machine.h"
#include "real_library.h"

namespace {

using decoder_tests::Bytes;
using decoder_tests::LibraryImage;
using decoder_tests::ReadBytes;

class LinuxLoaderTest : public ::testing::Test {
 protected:
  LinuxLoaderTest() : image_(LibraryImage()) {}
  ~LinuxLoaderTest() override { loader().Unload(); }

  host::DecoderLoader& loader() { return host::decoder_loader(); }
  bool Load(const Bytes& bytes) {
    return loader().Load(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  std::uint16_t Reset(std::uint8_t stream) {
    return loader().Call(
        {nullptr, nullptr, host::Code(host::DecoderCommand::kReset), stream, nullptr, nullptr});
  }

  std::unique_ptr<host::ScopedMachine> scope_ = decoder_tests::InstallLinuxLoader();
  Bytes image_;
};

// A copy of the image whose interface version is one more.
Bytes WithOtherVersion(Bytes image) {
  const host::DecoderInterfaceTag& tag = host::kDecoderInterfaceTag;
  const auto* name = reinterpret_cast<const unsigned char*>(tag.name);
  auto at = std::search(image.begin(), image.end(), name, name + sizeof tag.name);
  if (at == image.end()) return {};
  const std::uint32_t other = tag.version + 1;
  std::memcpy(&*(at + offsetof(host::DecoderInterfaceTag, version)), &other, sizeof other);
  return image;
}

// A real shared object of another kind: libmpg123 itself.
Bytes ForeignSharedObject() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&mpg123_init), &info) == 0) return {};
  return ReadBytes(info.dli_fname);
}

TEST_F(LinuxLoaderTest, LoadsTheImageFromMemory) {
  ASSERT_FALSE(image_.empty());
  Bytes copy = image_;
  ASSERT_TRUE(Load(copy));
  // What was handed over is what runs: the caller's bytes may go at once.
  std::fill(copy.begin(), copy.end(), 0);
  EXPECT_EQ(Reset(0), 0);
  EXPECT_EQ(Reset(1), 0);
}

TEST_F(LinuxLoaderTest, RefusesWhatIsNotADecoderOfThisInterface) {
  const Bytes other_version = WithOtherVersion(image_);
  ASSERT_FALSE(other_version.empty()) << "tag not found in the image";
  const Bytes foreign = ForeignSharedObject();
  ASSERT_FALSE(foreign.empty());
  const Bytes half(image_.begin(), image_.begin() + image_.size() / 2);
  const Bytes one_short(image_.begin(), image_.end() - 1);
  const struct {
    const char* name;
    Bytes bytes;
  } rows[] = {
      {"empty", {}},
      {"text", Bytes{'M', 'Z', 'x', 'y'}},
      {"cut in half", half},
      {"one byte short", one_short},
      {"other interface version", other_version},
      {"foreign shared object", foreign},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(Load(row.bytes));
  }
  // A refusal leaves the loader usable.
  EXPECT_TRUE(Load(image_));
}

TEST_F(LinuxLoaderTest, LoadingAgainStartsFresh) {
  ASSERT_TRUE(Load(image_));
  ASSERT_EQ(Reset(0), 0);
  loader().Unload();
  ASSERT_TRUE(Load(image_));
  // Stream 2 was never reset in this load.
  EXPECT_EQ(loader().Call({nullptr, nullptr, host::Code(host::DecoderCommand::kFindFrame), 2,
                           nullptr, nullptr}),
            13);
}

}  // namespace
