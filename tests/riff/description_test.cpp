/*
 * Checks how a description record is cleared, filled with defaults and cut to its field
 * capacities. The clearing and default tests start from a record with no zero byte in it and
 * compare raw memory, so leftovers behind a short text count as failures. Idle calls are counted
 * through a global hook, which the fixture installs before each test and takes out again
 * afterwards.
 */
#include "riff/description.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/mazovia.h"
#include "fakes/fake_machine.h"
#include "runtime/library_state.h"

namespace {

using riff::DescriptionRecord;

int idle_calls = 0;
void CountIdle() {
  ++idle_calls;
}

// Every field filled to well beyond an empty record, characters and length bytes alike.
DescriptionRecord Scribbled() {
  DescriptionRecord record;
  // Each length byte becomes 1, which fits even a one-character field, so the record stays well
  // formed while none of its bytes is zero.
  std::memset(static_cast<void*>(&record), 0x01, sizeof record);
  return record;
}

bool SameBytes(const DescriptionRecord& a, const DescriptionRecord& b) {
  // Comparing raw bytes also covers the characters behind each length, which a comparison of the
  // texts alone would pass over.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class DescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    idle_calls = 0;
    // The hook outlives the test object, so TearDown must put NoIdle back or later tests would go
    // on counting.
    runtime::IdleHook = CountIdle;
  }
  void TearDown() override { runtime::IdleHook = runtime::NoIdle; }
  fakes::FakeMachine fake;
};

TEST_F(DescriptionTest, ClearEmptiesEveryFieldWithFourIdleCalls) {
  DescriptionRecord record = Scribbled();
  riff::ClearDescription(record);
  // All bytes zero: no stale characters are left behind the lengths.
  EXPECT_TRUE(SameBytes(record, DescriptionRecord{}));
  EXPECT_EQ(idle_calls, 4);
}

TEST_F(DescriptionTest, DefaultHoldsOnlyTitleAndTodayWithoutIdleCalls) {
  fake.dos().date = {2004, 3, 5, 5};
  DescriptionRecord record = Scribbled();
  riff::DefaultDescription(record);
  DescriptionRecord expected;
  expected.icmt = base::Mz("Bez opisu");
  expected.icrd = "2004-03-05";
  EXPECT_TRUE(SameBytes(record, expected));
  EXPECT_EQ(idle_calls, 0);
}

TEST_F(DescriptionTest, TodayTextPadsMonthAndDay) {
  const struct {
    host::Date date;
    const char* text;
  } cases[] = {
      {{2004, 3, 5, 5}, "2004-03-05"},
      {{2004, 12, 31, 5}, "2004-12-31"},
      {{2003, 7, 9, 3}, "2003-07-09"},
      {{2010, 10, 1, 5}, "2010-10-01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    fake.dos().date = c.date;
    EXPECT_EQ(riff::TodayText(), c.text);
  }
}

TEST_F(DescriptionTest, FieldsCutToTheirCapacity) {
  DescriptionRecord record;
  record.icmt = std::string(70, 'T');
  record.ibpm = "12345";
  EXPECT_EQ(record.icmt, std::string(62, 'T'));
  EXPECT_EQ(record.ibpm, "123");
}

}  // namespace
