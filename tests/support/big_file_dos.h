// The in-memory DOS with one file that claims gigabytes without holding them: a hole of
// `hole` bytes sits at offset `hole_at` of the named file. Bytes before the hole and
// after it are real (kept by FakeDos, shifted); the hole reads as the end of the file,
// so a reader stops there instead of scanning gigabytes of zeros. A write at the hole's
// start while the real file ends there lands behind the hole: a writer that goes on
// appending sees its file jump to the size it would have after writing the hole.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "fakes/fake_dos.h"

namespace support {

class BigFileDos : public fakes::FakeDos {
 public:
  BigFileDos(std::string_view name, std::uint32_t hole_at, std::uint64_t hole)
      : name_(Upper(name)), hole_at_(hole_at), hole_(hole) {}

  std::uint16_t Create(std::string_view name, int& handle) override {
    const std::uint16_t code = FakeDos::Create(name, handle);
    return Track(name, code, handle);
  }
  std::uint16_t Open(std::string_view name, host::Access access, int& handle) override {
    const std::uint16_t code = FakeDos::Open(name, access, handle);
    return Track(name, code, handle);
  }
  std::uint16_t Close(int handle) override {
    positions_.erase(handle);
    return FakeDos::Close(handle);
  }
  std::uint16_t Seek(int handle, std::uint32_t position) override {
    if (!positions_.contains(handle)) return FakeDos::Seek(handle, position);
    positions_[handle] = position;
    return 0;
  }
  std::uint16_t Tell(int handle, std::uint32_t& position) override {
    if (!positions_.contains(handle)) return FakeDos::Tell(handle, position);
    position = static_cast<std::uint32_t>(positions_[handle]);
    return 0;
  }
  std::uint16_t Size(int handle, std::uint32_t& size) override {
    const std::uint16_t code = FakeDos::Size(handle, size);
    if (code == 0 && positions_.contains(handle)) size = static_cast<std::uint32_t>(Virtual(size));
    return code;
  }
  std::uint16_t Read(int handle, void* buffer, std::uint32_t count, std::uint32_t& done) override {
    if (!positions_.contains(handle)) return FakeDos::Read(handle, buffer, count, done);
    done = 0;
    std::uint64_t& at = positions_[handle];
    if (at >= hole_at_ && at < hole_at_ + hole_) return 0;  // the hole: as the end
    if (at < hole_at_ && at + count > hole_at_) count = static_cast<std::uint32_t>(hole_at_ - at);
    const std::uint16_t code = RealSeek(handle, at);
    if (code != 0) return code;
    const std::uint16_t read = FakeDos::Read(handle, buffer, count, done);
    at += done;
    return read;
  }
  std::uint16_t Write(int handle, const void* buffer, std::uint32_t count,
                      std::uint32_t& done) override {
    if (!positions_.contains(handle)) return FakeDos::Write(handle, buffer, count, done);
    done = 0;
    std::uint64_t& at = positions_[handle];
    std::uint32_t real_size = 0;
    FakeDos::Size(handle, real_size);
    if (at == hole_at_ && real_size == hole_at_) at += hole_;
    const std::uint16_t code = RealSeek(handle, at);
    if (code != 0) return code;
    const std::uint16_t written = FakeDos::Write(handle, buffer, count, done);
    at += done;
    return written;
  }
  std::uint16_t Truncate(int handle) override {
    if (!positions_.contains(handle)) return FakeDos::Truncate(handle);
    const std::uint16_t code = RealSeek(handle, positions_[handle]);
    return code != 0 ? code : FakeDos::Truncate(handle);
  }

  // The claimed size of the named file: its real bytes and, once it reaches it, the hole.
  std::uint64_t VirtualSize(std::size_t real_size) const { return Virtual(real_size); }
  // The real bytes behind the hole start at this offset of FileBytes.
  std::uint32_t hole_at() const { return hole_at_; }

 private:
  static std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
  }
  std::uint16_t Track(std::string_view name, std::uint16_t code, int handle) {
    if (code == 0 && Upper(name) == name_) positions_[handle] = 0;
    return code;
  }
  std::uint64_t Virtual(std::uint64_t real) const { return real > hole_at_ ? real + hole_ : real; }
  // The real offset of a position outside the hole.
  std::uint16_t RealSeek(int handle, std::uint64_t at) {
    const std::uint64_t real = at >= hole_at_ + hole_ ? at - hole_ : at;
    return FakeDos::Seek(handle, static_cast<std::uint32_t>(real));
  }

  std::string name_;
  std::uint32_t hole_at_;
  std::uint64_t hole_;
  std::map<int, std::uint64_t> positions_;  // virtual positions of the named file's handles
};

}  // namespace support
