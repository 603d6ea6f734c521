// Extended memory through the XMS driver: detection, blocks allocated in kilobytes,
// and copies between conventional memory and a block. Every operation returns a result
// code and reports nothing; the callers decide what to do with it.
#pragma once

#include <cstdint>

#include "host/xms.h"

namespace runtime {

// Result codes besides the driver's own (host/xms.h).
inline constexpr std::uint8_t kXmsOk = 0;
inline constexpr std::uint8_t kXmsNoDriver = 1;

// An XMS driver answered at XmsInit.
extern bool XmsPresent;

// Links the upper-memory blocks into DOS's chain and looks for the driver.
void XmsInit();
// A block of at least `size` bytes (rounded up to whole kilobytes). The handle is 0
// unless the result is 0.
std::uint8_t XmsAllocate(std::uint16_t& handle, std::uint32_t size);
// Frees the block when a driver is present; the handle is 0 afterwards in every case.
void XmsFree(std::uint16_t& handle);
// Copies `length` bytes between conventional memory and the block at `offset`.
// Handle 0 gives 0xA5 (to) or 0xA3 (from) without calling the driver.
std::uint8_t XmsCopyToXms(const void* source, std::uint16_t handle, std::uint32_t offset,
                          std::uint32_t length);
std::uint8_t XmsCopyFromXms(std::uint16_t handle, std::uint32_t offset, void* destination,
                            std::uint32_t length);

}  // namespace runtime
