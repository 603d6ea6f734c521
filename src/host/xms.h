// The XMS driver: allocate (0x09, kilobytes), free (0x0A), move (0x0B). Results are the
// driver's: true for success, else an XMS error code in `error`.
//
// An implementation provides blocks of whole kilobytes up to a capacity (0xA0 after it),
// handles that stay valid until freed (0xA2 for any other), and moves between blocks and
// conventional memory that check each handle (0xA3, 0xA5) and an even length within
// both sides (0xA7). tests/host/xms_contract_test.cpp holds the fake and the emulated
// driver to one table of calls.
#pragma once

#include <cstdint>

namespace host {

// The move descriptor: handle 0 means a conventional-memory pointer in the offset.
struct XmsMove {
  std::uint32_t length = 0;  // even
  std::uint16_t source_handle = 0;
  std::uint64_t source_offset = 0;  // block offset, or a host pointer for handle 0
  std::uint16_t dest_handle = 0;
  std::uint64_t dest_offset = 0;
};

inline constexpr std::uint8_t kXmsOutOfMemory = 0xA0;
inline constexpr std::uint8_t kXmsInvalidHandle = 0xA2;
inline constexpr std::uint8_t kXmsInvalidSourceHandle = 0xA3;
inline constexpr std::uint8_t kXmsInvalidDestHandle = 0xA5;
inline constexpr std::uint8_t kXmsInvalidLength = 0xA7;

class XmsDriver {
 public:
  virtual ~XmsDriver() = default;
  virtual bool Allocate(std::uint16_t kilobytes, std::uint16_t& handle, std::uint8_t& error) = 0;
  virtual bool Free(std::uint16_t handle, std::uint8_t& error) = 0;
  virtual bool Move(const XmsMove& move, std::uint8_t& error) = 0;
};

}  // namespace host
