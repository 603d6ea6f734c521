// The main of every test program: before each test the program's globals are put back
// as a fresh process has them, so that no test sees what another left and the tests
// pass in any order (--gtest_shuffle).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver/state.h"
#include "host/machine.h"

namespace {

class FreshProgramState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    driver::ResetProgramState();
    host::LowerOperatorStop();  // a stop one test raised is not the next one's
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProgramState);
  return RUN_ALL_TESTS();
}
