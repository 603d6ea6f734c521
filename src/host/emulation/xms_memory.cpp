/*
 * Keeps extended memory blocks as zero-filled byte vectors in a map keyed by handle. Allocate and
 * Free keep used_kb_ equal to the sum of the block sizes and never above the capacity, so the
 * unsigned subtraction cannot wrap. Move checks both handles before Locate turns them into
 * pointers.
 */
#include "host/emulation/xms_memory.h"

#include <cstring>

namespace host {

bool XmsMemory::Allocate(std::uint16_t kilobytes, std::uint16_t& handle, std::uint8_t& error) {
  // With at most 0xFFFF blocks, a nonzero handle is free here, so the search below ends even after
  // next_handle_ wraps to 0.
  if (kilobytes > capacity_kb_ - used_kb_ || blocks_.size() >= 0xFFFF) {
    error = kXmsOutOfMemory;
    return false;
  }
  while (next_handle_ == 0 || blocks_.count(next_handle_)) ++next_handle_;
  handle = next_handle_++;
  blocks_[handle].assign(static_cast<std::size_t>(kilobytes) * 1024, 0);
  used_kb_ += kilobytes;
  return true;
}

bool XmsMemory::Free(std::uint16_t handle, std::uint8_t& error) {
  const auto block = blocks_.find(handle);
  if (block == blocks_.end()) {
    error = kXmsInvalidHandle;
    return false;
  }
  used_kb_ -= static_cast<std::uint32_t>(block->second.size() / 1024);
  blocks_.erase(block);
  return true;
}

std::uint8_t* XmsMemory::Locate(std::uint16_t handle, std::uint64_t offset, std::uint32_t length) {
  // Handle 0 names conventional memory: the offset is the address itself.
  if (handle == 0)
    return reinterpret_cast<std::uint8_t*>(  // NOLINT(performance-no-int-to-ptr)
        static_cast<std::uintptr_t>(offset));
  std::vector<std::uint8_t>& block = blocks_.at(handle);
  // Testing the offset first keeps the subtraction from wrapping. In a 1024-byte block, offset
  // 1000 leaves room for 24 bytes; 26 give null.
  if (offset > block.size() || length > block.size() - offset) return nullptr;
  return block.data() + offset;
}

bool XmsMemory::Move(const XmsMove& move, std::uint8_t& error) {
  error = 0;
  if (move.source_handle != 0 && !blocks_.count(move.source_handle)) {
    error = kXmsInvalidSourceHandle;
  } else if (move.dest_handle != 0 && !blocks_.count(move.dest_handle)) {
    error = kXmsInvalidDestHandle;
  } else if (move.length % 2 != 0) {
    error = kXmsInvalidLength;
  }
  if (error) return false;
  std::uint8_t* source = Locate(move.source_handle, move.source_offset, move.length);
  std::uint8_t* dest = Locate(move.dest_handle, move.dest_offset, move.length);
  if (!source || !dest) {
    error = kXmsInvalidLength;
    return false;
  }
  // memmove, because both ranges may overlap within one block.
  if (move.length) std::memmove(dest, source, move.length);
  return true;
}

}  // namespace host
