/*
 * Finds the XMS driver and passes allocation, freeing and copies on to it. Each copy is built in
 * two halves in the one shared MoveDescriptor: the public function sets both handles and the
 * offset in the block, then MoveToXms or MoveFromXms adds the length and the memory address and
 * calls the driver. XmsInit must come first, since DriverEntry is used only while XmsPresent is
 * true.
 */
#include "runtime/xms.h"

#include <cstring>
#include <vector>

#include "host/machine.h"

namespace runtime {

bool XmsPresent = false;

namespace {

host::XmsDriver* DriverEntry = nullptr;  // valid while XmsPresent
host::XmsMove MoveDescriptor;

std::uint64_t Address(const void* pointer) {
  return reinterpret_cast<std::uintptr_t>(pointer);
}

std::uint8_t CallMove() {
  std::uint8_t error = 0;
  return DriverEntry->Move(MoveDescriptor, error) ? kXmsOk : error;
}

// The driver moves even lengths only. An odd length goes through a buffer one byte
// longer, so that the extra byte never touches memory outside the caller's block.
std::uint32_t EvenLength(std::uint32_t length) {
  return length + (length & 1u);
}

std::uint8_t MoveToXms(const void* source, std::uint32_t length) {
  if (!XmsPresent) return kXmsNoDriver;
  MoveDescriptor.length = EvenLength(length);
  if ((length & 1u) == 0) {
    MoveDescriptor.source_offset = Address(source);
    return CallMove();
  }
  // For length 5 the driver moves 6 bytes, the sixth being the zero from this fill.
  std::vector<std::uint8_t> bounce(MoveDescriptor.length, 0);
  std::memcpy(bounce.data(), source, length);
  MoveDescriptor.source_offset = Address(bounce.data());
  return CallMove();
}

std::uint8_t MoveFromXms(void* destination, std::uint32_t length) {
  if (!XmsPresent) return kXmsNoDriver;
  MoveDescriptor.length = EvenLength(length);
  if ((length & 1u) == 0) {
    MoveDescriptor.dest_offset = Address(destination);
    return CallMove();
  }
  std::vector<std::uint8_t> bounce(MoveDescriptor.length, 0);
  MoveDescriptor.dest_offset = Address(bounce.data());
  const std::uint8_t result = CallMove();
  // Copies back the caller's odd length without the extra byte; after a failed move the
  // destination keeps its old contents.
  if (result == kXmsOk) std::memcpy(destination, bounce.data(), length);
  return result;
}

}  // namespace

void XmsInit() {
  host::dos().SetUpperMemoryLink(true);
  XmsPresent = false;
  DriverEntry = host::xms();
  XmsPresent = DriverEntry != nullptr;
}

std::uint8_t XmsAllocate(std::uint16_t& handle, std::uint32_t size) {
  handle = 0;
  if (!XmsPresent) return kXmsNoDriver;
  // Dividing before rounding up cannot overflow, as adding 1023 first could: 1025 bytes give 2
  // kilobytes, 1024 give 1.
  std::uint32_t kilobytes = size / 1024;
  if (size % 1024 != 0) ++kilobytes;
  std::uint16_t new_handle = 0;
  std::uint8_t error = 0;
  if (!DriverEntry->Allocate(static_cast<std::uint16_t>(kilobytes), new_handle, error))
    return error;
  handle = new_handle;
  return kXmsOk;
}

void XmsFree(std::uint16_t& handle) {
  if (XmsPresent) {
    std::uint8_t error = 0;
    DriverEntry->Free(handle, error);
  }
  handle = 0;
}

std::uint8_t XmsCopyToXms(const void* source, std::uint16_t handle, std::uint32_t offset,
                          std::uint32_t length) {
  // In an XMS move, handle 0 means conventional memory and the offset is then an address, so a
  // block handle of 0 must be refused here or the copy would write to ordinary memory.
  if (handle == 0) return host::kXmsInvalidDestHandle;
  MoveDescriptor.source_handle = 0;
  MoveDescriptor.dest_handle = handle;
  MoveDescriptor.dest_offset = offset;
  return MoveToXms(source, length);
}

std::uint8_t XmsCopyFromXms(std::uint16_t handle, std::uint32_t offset, void* destination,
                            std::uint32_t length) {
  if (handle == 0) return host::kXmsInvalidSourceHandle;
  MoveDescriptor.source_handle = handle;
  MoveDescriptor.source_offset = offset;
  MoveDescriptor.dest_handle = 0;
  return MoveFromXms(destination, length);
}

}  // namespace runtime
