/*
 * Runs the run-time's extended memory calls against a fake driver that records what it is asked.
 * Initialisation has to come first, as it finds the driver and sets the flag for its presence.
 * Blocks are then allocated in whole kilobytes, filled and read back by moves of even length, and
 * freed. Errors from the driver are passed on, while a copy with handle 0 is refused before the
 * driver is called.
 */
#include "runtime/xms.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "fakes/fake_machine.h"
#include "fakes/fake_screen.h"

namespace {

class XmsTest : public ::testing::Test {
 protected:
  // May be called twice in one test: the fakes are replaced and XmsInit looks again, so the
  // presence flag, a global, follows the machine now installed.
  void Install(bool with_driver) {
    screen_ = fakes::InstallScreenFakes(fake_.machine(), {.mouse = false, .xms = with_driver});
    runtime::XmsInit();
  }
  fakes::FakeMachine fake_;
  fakes::ScreenFakes screen_;
};

TEST_F(XmsTest, InitLinksUpperMemoryAndFindsTheDriver) {
  Install(true);
  EXPECT_TRUE(fake_.dos().UpperMemoryLink());
  EXPECT_TRUE(runtime::XmsPresent);
  Install(false);
  EXPECT_TRUE(fake_.dos().UpperMemoryLink());
  EXPECT_FALSE(runtime::XmsPresent);
}

TEST_F(XmsTest, AllocationRoundsUpToWholeKilobytes) {
  Install(true);
  struct Row {
    std::uint32_t bytes;
    std::uint16_t kilobytes;
  };
  // Any started kilobyte counts as whole: 1025 bytes need 2, and 38404 bytes, about 37.5, need 38.
  // A size of 0 still reaches the driver, as a request for 0.
  for (const Row& row : {Row{1, 1}, Row{1024, 1}, Row{1025, 2}, Row{0, 0}, Row{38404, 38}}) {
    SCOPED_TRACE(row.bytes);
    screen_.xms->allocated_kilobytes.clear();
    std::uint16_t handle = 0;
    runtime::XmsAllocate(handle, row.bytes);
    ASSERT_EQ(screen_.xms->allocated_kilobytes.size(), 1u);
    EXPECT_EQ(screen_.xms->allocated_kilobytes[0], row.kilobytes);
  }
}

TEST_F(XmsTest, OddCopyMovesAnEvenLengthAndKeepsTheBytes) {
  Install(true);
  std::uint16_t handle = 0;
  ASSERT_EQ(runtime::XmsAllocate(handle, 153), runtime::kXmsOk);
  ASSERT_NE(handle, 0);
  // Exactly 153 bytes each, so that a move touching a 154th byte shows under ASan.
  std::vector<std::uint8_t> out(153), back(153, 0xEE);
  // Runs from 1 to 153 without a repeat, so a byte that is lost or shifted shows in the
  // comparison.
  std::iota(out.begin(), out.end(), std::uint8_t{1});
  EXPECT_EQ(runtime::XmsCopyToXms(out.data(), handle, 0, 153), runtime::kXmsOk);
  EXPECT_EQ(runtime::XmsCopyFromXms(handle, 0, back.data(), 153), runtime::kXmsOk);
  ASSERT_EQ(screen_.xms->moves.size(), 2u);
  // The driver moves even lengths only, so 153 goes up to 154.
  for (const host::XmsMove& move : screen_.xms->moves) EXPECT_EQ(move.length, 154u);
  // In a move, handle 0 stands for ordinary memory, where the offset is an address; any other
  // handle names an extended block.
  EXPECT_EQ(screen_.xms->moves[0].source_handle, 0);
  EXPECT_EQ(screen_.xms->moves[0].dest_handle, handle);
  EXPECT_EQ(screen_.xms->moves[1].source_handle, handle);
  EXPECT_EQ(screen_.xms->moves[1].dest_handle, 0);
  EXPECT_EQ(back, out);
}

TEST_F(XmsTest, EvenCopyGoesStraightBetweenTheBlocks) {
  Install(true);
  std::uint16_t handle = 0;
  ASSERT_EQ(runtime::XmsAllocate(handle, 2048), runtime::kXmsOk);
  std::vector<std::uint8_t> out(100, 0x5A), back(100, 0);
  EXPECT_EQ(runtime::XmsCopyToXms(out.data(), handle, 1000, 100), runtime::kXmsOk);
  EXPECT_EQ(runtime::XmsCopyFromXms(handle, 1000, back.data(), 100), runtime::kXmsOk);
  ASSERT_EQ(screen_.xms->moves.size(), 2u);
  EXPECT_EQ(screen_.xms->moves[0].length, 100u);
  // The offset is the address of the caller's own buffer, which shows that no intermediate buffer
  // is used when the length is even.
  EXPECT_EQ(screen_.xms->moves[0].source_offset, reinterpret_cast<std::uintptr_t>(out.data()));
  EXPECT_EQ(screen_.xms->moves[0].dest_offset, 1000u);
  EXPECT_EQ(screen_.xms->moves[1].dest_offset, reinterpret_cast<std::uintptr_t>(back.data()));
  EXPECT_EQ(back, out);
}

TEST_F(XmsTest, WithoutADriverNothingIsCalled) {
  Install(false);
  std::uint16_t handle = 77;
  EXPECT_EQ(runtime::XmsAllocate(handle, 100), runtime::kXmsNoDriver);
  EXPECT_EQ(handle, 0);
  std::uint8_t bytes[4] = {};
  // The handle is checked before the driver: 0 gives the error for a bad handle even with no
  // driver, while 5 gets as far as the missing driver.
  EXPECT_EQ(runtime::XmsCopyToXms(bytes, 0, 0, 4), host::kXmsInvalidDestHandle);
  EXPECT_EQ(runtime::XmsCopyFromXms(0, 0, bytes, 4), host::kXmsInvalidSourceHandle);
  EXPECT_EQ(runtime::XmsCopyToXms(bytes, 5, 0, 4), runtime::kXmsNoDriver);
  EXPECT_EQ(runtime::XmsCopyFromXms(5, 0, bytes, 4), runtime::kXmsNoDriver);
  handle = 5;
  // The handle is set to 0 even though there is no driver to free it, so the caller cannot go on
  // using the old number.
  runtime::XmsFree(handle);
  EXPECT_EQ(handle, 0);
}

TEST_F(XmsTest, DriverErrorsComeBackAndHandleZeroIsRefused) {
  Install(true);
  std::uint16_t handle = 9;
  // Applies to one call only; the same request succeeds below. The old 9 must not survive the
  // failure, or it could pass for a valid handle.
  screen_.xms->fail_next_allocate = host::kXmsOutOfMemory;
  EXPECT_EQ(runtime::XmsAllocate(handle, 4096), host::kXmsOutOfMemory);
  EXPECT_EQ(handle, 0);

  ASSERT_EQ(runtime::XmsAllocate(handle, 4096), runtime::kXmsOk);
  std::uint8_t bytes[4] = {};
  screen_.xms->fail_next_move = host::kXmsInvalidLength;
  EXPECT_EQ(runtime::XmsCopyToXms(bytes, handle, 0, 4), host::kXmsInvalidLength);
  // Emptied so that the check below covers just the two copies with handle 0.
  screen_.xms->calls.clear();
  EXPECT_EQ(runtime::XmsCopyToXms(bytes, 0, 0, 4), host::kXmsInvalidDestHandle);
  EXPECT_EQ(runtime::XmsCopyFromXms(0, 0, bytes, 4), host::kXmsInvalidSourceHandle);
  EXPECT_TRUE(screen_.xms->calls.empty());

  // Kept because XmsFree sets its argument to 0, and the number is needed to see which block was
  // freed.
  const std::uint16_t allocated = handle;
  runtime::XmsFree(handle);
  EXPECT_EQ(handle, 0);
  ASSERT_EQ(screen_.xms->freed_handles.size(), 1u);
  EXPECT_EQ(screen_.xms->freed_handles[0], allocated);
}

}  // namespace
