// The XMS driver of the Linux machine: blocks of host memory allocated in kilobytes up
// to a capacity, after which allocation fails with 0xA0 as a full extended memory does.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "host/xms.h"

namespace host {

inline constexpr std::uint32_t kDefaultXmsKilobytes = 16 * 1024;

class XmsMemory : public XmsDriver {
 public:
  explicit XmsMemory(std::uint32_t capacity_kilobytes = kDefaultXmsKilobytes)
      : capacity_kb_(capacity_kilobytes) {}

  bool Allocate(std::uint16_t kilobytes, std::uint16_t& handle, std::uint8_t& error) override;
  bool Free(std::uint16_t handle, std::uint8_t& error) override;
  // Handle 0 is a host pointer; a range past a block's end is 0xA7, an odd length too.
  bool Move(const XmsMove& move, std::uint8_t& error) override;

  std::uint32_t FreeKilobytes() const { return capacity_kb_ - used_kb_; }
  std::size_t BlockCount() const { return blocks_.size(); }

 private:
  // The bytes at offset..offset+length of a block or host memory; null when out of range.
  std::uint8_t* Locate(std::uint16_t handle, std::uint64_t offset, std::uint32_t length);

  std::uint32_t capacity_kb_;
  std::uint32_t used_kb_ = 0;
  std::uint16_t next_handle_ = 1;
  std::map<std::uint16_t, std::vector<std::uint8_t>> blocks_;
};

}  // namespace host
