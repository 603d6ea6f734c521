// The decoder image is a shared object held in the program's heap block. It is written
// to an anonymous in-memory file and loaded from there, so that what runs is exactly
// what the program read, never the file on disk a second time.
#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/linux/linux_machine.h"
#include "host/linux/posix_io.h"
#include "host/machine.h"

namespace host {

namespace {

// The dynamic loader maps segments straight from the file: a segment reaching past the
// end of a cut image would fault when first touched, so every one must be held whole.
bool HoldsItsSegments(const unsigned char* bytes, std::uint32_t size) {
  ElfW(Ehdr) header;
  if (size < sizeof header) return false;
  std::memcpy(&header, bytes, sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_phentsize != sizeof(ElfW(Phdr)))
    return false;
  const auto within = [size](std::uint64_t offset, std::uint64_t length) {
    return offset <= size && length <= size - offset;
  };
  if (!within(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr))) ||
      !within(header.e_shoff, std::uint64_t{header.e_shnum} * header.e_shentsize))
    return false;
  for (int i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    std::memcpy(&segment, bytes + header.e_phoff + i * sizeof segment, sizeof segment);
    if (!within(segment.p_offset, segment.p_filesz)) return false;
  }
  return true;
}

class LinuxDecoderLoader final : public DecoderLoader {
 public:
  ~LinuxDecoderLoader() override { Unload(); }

  bool Load(const void* image, std::uint32_t size) override {
    Unload();
    if (!HoldsItsSegments(static_cast<const unsigned char*>(image), size)) return false;
    const int fd = memfd_create("DAZ_ADE2.BIN", MFD_CLOEXEC);
    if (fd < 0) return false;
    void* library = nullptr;
    std::size_t written = 0;
    if (WriteAll(fd, image, size, 0, written))
      library = dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
    close(fd);  // the loaded object keeps its own mapping
    if (library == nullptr) return false;
    const auto* tag = static_cast<const DecoderInterfaceTag*>(dlsym(library, kDecoderTagSymbol));
    void* entry = dlsym(library, kDecoderEntrySymbol);
    if (tag == nullptr || entry == nullptr || !IsDecoderInterface(*tag)) {
      dlclose(library);
      return false;
    }
    library_ = library;
    entry_ = reinterpret_cast<DecoderEntry*>(entry);
    return true;
  }

  std::uint16_t Call(const DecoderArguments& a) override {
    if (entry_ == nullptr) std::abort();  // the program calls only a loaded library
    return entry_(a.input, a.available, a.command, a.stream, a.output, a.output_length);
  }

  void Unload() override {
    if (library_ != nullptr) dlclose(library_);
    library_ = nullptr;
    entry_ = nullptr;
  }

 private:
  void* library_ = nullptr;
  DecoderEntry* entry_ = nullptr;
};

}  // namespace

void AddLinuxDecoderLoader(Machine& machine) {
  machine.decoder_loader = std::make_unique<LinuxDecoderLoader>();
}

}  // namespace host
