/*
 * Checks the extended-memory store by allocating blocks in kilobytes and moving bytes between them
 * and ordinary memory. A move names its length, then a handle and offset for the source and for
 * the destination. Handle 0 stands for host memory, and its offset is then a real address.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "host/emulation/xms_memory.h"

namespace {

std::uint64_t Address(const void* pointer) {
  return reinterpret_cast<std::uintptr_t>(pointer);
}

TEST(XmsMemory, AllocatesUpToItsCapacity) {
  host::XmsMemory xms(100);
  std::uint16_t first = 0, second = 0, third = 0;
  std::uint8_t error = 0;
  ASSERT_TRUE(xms.Allocate(60, first, error));
  ASSERT_TRUE(xms.Allocate(40, second, error));
  EXPECT_NE(first, 0);
  EXPECT_NE(first, second);
  EXPECT_FALSE(xms.Allocate(1, third, error));
  EXPECT_EQ(error, host::kXmsOutOfMemory);
  EXPECT_EQ(third, 0);
  ASSERT_TRUE(xms.Free(first, error));
  EXPECT_EQ(xms.FreeKilobytes(), 60u);
  EXPECT_TRUE(xms.Allocate(60, third, error));
  // The freed handle may have been given out again as the third. In that case 999, which was not
  // handed out here, serves as the invalid one.
  EXPECT_FALSE(xms.Free(first == third ? 999 : first, error));
  EXPECT_EQ(error, host::kXmsInvalidHandle);
}

TEST(XmsMemory, MovesBetweenHostMemoryAndBlocks) {
  host::XmsMemory xms;
  std::uint16_t handle = 0;
  std::uint8_t error = 0;
  ASSERT_TRUE(xms.Allocate(2, handle, error));
  std::vector<std::uint8_t> out(1000), back(1000);
  // The values wrap at 256, so the bytes repeat 0 to 255.
  std::iota(out.begin(), out.end(), 0);
  // The block has 2048 bytes and 1048 + 1000 reaches exactly its end, the last offset that fits.
  ASSERT_TRUE(xms.Move({1000, 0, Address(out.data()), handle, 1048}, error));
  ASSERT_TRUE(xms.Move({1000, handle, 1048, 0, Address(back.data())}, error));
  EXPECT_EQ(back, out);
}

TEST(XmsMemory, MoveChecksHandlesAndBounds) {
  host::XmsMemory xms;
  std::uint16_t handle = 0;
  std::uint8_t error = 0;
  ASSERT_TRUE(xms.Allocate(1, handle, error));
  std::vector<std::uint8_t> buffer(2048);
  const std::uint64_t host_memory = Address(buffer.data());
  struct Row {
    const char* name;
    host::XmsMove move;
    std::uint8_t error;
  };
  // Adding 2 to the huge offset wraps round to 1 in 64 bits, so a bounds check on the plain sum
  // would let it through.
  const Row rows[] = {
      {"whole block", {1024, 0, host_memory, handle, 0}, 0},
      {"past the end", {1026, 0, host_memory, handle, 0}, host::kXmsInvalidLength},
      {"offset past the end", {2, handle, 1024, 0, host_memory}, host::kXmsInvalidLength},
      {"huge offset", {2, handle, ~0ull, 0, host_memory}, host::kXmsInvalidLength},
      {"odd length", {3, 0, host_memory, handle, 0}, host::kXmsInvalidLength},
      {"unknown source", {2, 77, 0, 0, host_memory}, host::kXmsInvalidSourceHandle},
      {"unknown destination", {2, 0, host_memory, 77, 0}, host::kXmsInvalidDestHandle},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Cleared so that a code left by the row before cannot pass for this row's.
    error = 0;
    EXPECT_EQ(xms.Move(row.move, error), row.error == 0);
    EXPECT_EQ(error, row.error);
  }
}

}  // namespace
