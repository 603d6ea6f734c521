// One contract for the XMS driver the tests use and the machine's own: the same calls on
// FakeXms (its knobs at rest) and on XmsMemory give the same answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fakes/fake_screen.h"
#include "host/emulation/xms_memory.h"

namespace {

std::uint64_t Address(const void* pointer) {
  return reinterpret_cast<std::uintptr_t>(pointer);
}

// Every answer in turn: "ok" with what came back, or the error code in hex.
std::string Transcript(host::XmsDriver& xms) {
  std::string out;
  auto add = [&out](bool ok, std::uint8_t error, const std::string& what = "") {
    char code[8];
    std::snprintf(code, sizeof code, "%02X", error);
    out += (ok ? "ok" + what : std::string(code)) + " ";
  };
  std::uint16_t first = 0, second = 0, third = 0;
  std::uint8_t error = 0;
  bool ok = xms.Allocate(16, first, error);
  add(ok, error);
  ok = xms.Allocate(64, second, error);  // more than is left of the 64 KB
  add(ok, error);
  ok = xms.Allocate(48, second, error);  // what is left
  add(ok, error);
  ok = xms.Free(99, error);
  add(ok, error);

  char bytes[8] = "abcdefg";
  char back[8] = {};
  const host::XmsMove moves[] = {
      {4, 0, Address(bytes), first, 0},          // to the block
      {3, 0, Address(bytes), first, 0},          // an odd length
      {4, 0, Address(bytes), first, 16 * 1024},  // past the block's end
      {4, 77, 0, 0, Address(back)},              // from no block
      {4, 0, Address(bytes), 77, 0},             // to no block
      {4, first, 0, 0, Address(back)},           // back from the block
  };
  for (const host::XmsMove& move : moves) {
    ok = xms.Move(move, error);
    add(ok, error);
  }
  out += std::string(back) + " ";
  ok = xms.Free(first, error);
  add(ok, error);
  ok = xms.Free(first, error);  // twice
  add(ok, error);
  ok = xms.Allocate(16, third, error);  // the freed room is there again
  add(ok, error);
  return out;
}

TEST(XmsContract, FakeAndMachineAnswerAlike) {
  const std::string expected = "ok A0 ok A2 ok A7 A7 A3 A5 ok abcd ok A2 ok ";
  host::XmsMemory machine(64);
  fakes::FakeXms fake(64);
  EXPECT_EQ(Transcript(machine), expected);
  EXPECT_EQ(Transcript(fake), expected);
}

}  // namespace
