// The program's error ends on the fake machine, and the run-time errors that reach the
// exit procedure from real signals (in a child process).
#include "driver/error_exit.h"
#include "runtime/exit.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "base/mazovia.h"
#include "driver/diagnostics.h"
#include "driver/end_fixture.h"
#include "host/run_time_errors.h"

namespace {

using end_test::EndTest;

// Makes an owned string of the encoded bytes, which can be joined with + and compared with the
// console's log.
std::string Text(std::string_view mazovia) {
  return std::string(mazovia);
}

const std::string kApology =
    Text(base::Mz("Przepraszamy, nie ma obsługi tego błędu w obecnej wersji programu"));

class FatalTest : public EndTest {
 protected:
  // Clears the console log and the delays after start-up, so the lists compared later hold only
  // what the end itself did. The speaker's tones are not cleared here.
  void StartUp() {
    driver::StartupDiagnostics();
    fake_.console().log.clear();
    fake_.clock().delays.clear();
  }
};

// The message has 54 characters, so on an 80-column line it starts at (80 - 54) / 2 = 13. No tone
// is expected, unlike the ends that report a number.
TEST_F(FatalTest, FatalErrorAfterStartUpShowsTheMessageCentredForThreeSeconds) {
  StartUp();
  const std::string message =
      Text(base::Mz("Brak pamieci do zaladowania biblioteki dekompresji MP2"));
  EXPECT_EQ(ExitCodeOf([&] { runtime::FatalError(message); }), 0);
  ExpectMachinePutBack();
  EXPECT_EQ(runtime::ExitProc, &end_test::EarlierProcedure) << "the saved one is back";
  EXPECT_EQ(BootLog().back(), message);
  EXPECT_EQ(fake_.console().log, (std::vector<std::string>{"clear", "cursor 11 13", message}));
  EXPECT_EQ(fake_.clock().delays, std::vector<std::uint32_t>{3000});
  EXPECT_TRUE(screen_.speaker->tones.empty());
}

// The column is (80 - length) / 2 rounded down: 35 gives 22 and 78 gives 1. At 79 the result is 0,
// and from there on the cursor is not moved. ShowFatalMessage returns, so one test can go through
// all the lengths.
TEST_F(FatalTest, FatalMessageColumnIsCentredOrLeftAlone) {
  const struct {
    std::size_t length;
    const char* cursor;  // nullptr: not positioned
  } rows[] = {{0, "cursor 11 40"}, {34, "cursor 11 23"}, {35, "cursor 11 22"},
              {78, "cursor 11 1"}, {79, nullptr},        {200, nullptr}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.length);
    fake_.console().log.clear();
    const std::string message(row.length, 'x');
    runtime::ShowFatalMessage(message);
    std::vector<std::string> expected{"clear"};
    if (row.cursor) expected.push_back(row.cursor);
    expected.push_back(message);
    EXPECT_EQ(fake_.console().log, expected);
    // The log grows from row to row, so only its last line is checked. The row of length 0 needs
    // an empty line to be logged too.
    EXPECT_EQ(BootLog().back(), message);
  }
}

// These ends leave through the error exit procedure, which each row needs installed afresh because
// the end before it put the earlier procedure back.
TEST_F(FatalTest, EndsWithANumberReportItAfterTheToneWithExitCodeZero) {
  const struct {
    const char* name;
    void (*end)();
    const char* number;
  } rows[] = {
      {"decoder reset", [] { runtime::EndWithErrorNumber(0); }, "0"},
      {"registration", [] { runtime::EndWithErrorNumber(1); }, "1"},
      {"range error", [] { runtime::RangeError(); }, "201"},
      {"heap error", [] { runtime::HeapError(); }, "203"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Start-up writes three lines; with the old log gone, a count of three after the end proves
    // that the report added none.
    fake_.dos().Delete(end_test::kBootLog);
    StartUp();
    // StartUp leaves the tones alone, so they are cleared here.
    screen_.speaker->tones.clear();
    EXPECT_EQ(ExitCodeOf(row.end), 0);
    ExpectMachinePutBack();
    EXPECT_EQ(screen_.speaker->tones, (std::vector<std::uint16_t>{300, 0, 200, 0}));
    // The exact list also shows that the three-second wait of FatalError does not happen here.
    EXPECT_EQ(fake_.clock().delays, (std::vector<std::uint32_t>{100, 200}));
    EXPECT_EQ(fake_.console().log,
              (std::vector<std::string>{"clear", Text(base::Mz("Błąd numer: ")) + row.number, "",
                                        kApology}));
    EXPECT_EQ(BootLog().size(), 3u) << "the report is not logged";
  }
}

// With no exit procedure, EndWithErrorNumber prints nothing, while RangeError still leaves a plain
// line with its number. The empty console has to be checked between the two calls, before the
// second one writes.
TEST_F(FatalTest, WithoutTheExitProcedureOnlyRunTimeErrorsLeaveAReport) {
  runtime::ExitProc = nullptr;
  EXPECT_EQ(ExitCodeOf([] { runtime::EndWithErrorNumber(1); }), 0);
  EXPECT_TRUE(fake_.console().log.empty());
  EXPECT_EQ(ExitCodeOf([] { runtime::RangeError(); }), 0);
  EXPECT_EQ(fake_.console().log, std::vector<std::string>{"Runtime error 201"});
  EXPECT_TRUE(screen_.speaker->tones.empty());
}

TEST_F(FatalTest, CaughtRunTimeErrorIsReportedAndLeftToTheHostToEnd) {
  StartUp();
  // Called without ExitCodeOf because it must return: a ProcessExit thrown here would fail the
  // test.
  driver::ReportCaughtRunTimeError(runtime::kDivisionByZero);
  EXPECT_EQ(runtime::ErrorNumber, 200);
  EXPECT_EQ(runtime::ExitProc, nullptr) << "taken out before it ran";
  ExpectMachinePutBack();
  EXPECT_EQ(fake_.console().log,
            (std::vector<std::string>{"clear", Text(base::Mz("Błąd numer: 200")), "", kApology}));
  // The emptiness test comes first because back() needs at least one entry.
  EXPECT_TRUE(fake_.dos().log.empty() || fake_.dos().log.back() != "Exit 0");
}

// The real faults, which the sanitizers must not catch first.
__attribute__((no_sanitize("address"), no_sanitize("undefined"))) void Fault(
    std::string_view kind) {
  if (kind == "divide") {
    // Volatile keeps the compiler from working out or dropping the division, so it really runs and
    // raises the signal.
    volatile int dividend = 1;
    volatile int divisor = 0;
    volatile int quotient = dividend / divisor;
    static_cast<void>(quotient);
  } else {
    // The pointer itself is volatile too, so the compiler cannot assume it is null and remove the
    // write.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  }
}

// The real signals, in a child process each.
void WriteNumber(std::uint16_t number) {
  const std::string text = "number " + std::to_string(number) + "\n";
  // Writes straight to the descriptor, with no stream buffer that could be lost when the process
  // ends. The test on the result only uses the value; the function returns either way.
  if (write(STDERR_FILENO, text.data(), text.size()) < 0) return;
}

// Ignores the number and faults inside the report, to bring about the second run-time error.
void FaultAgain(std::uint16_t) {
  Fault("memory");
}

// Where the report runs: on the handler's stack or the program's.
void WriteNumberAndPlace(std::uint16_t number) {
  stack_t stack{};
  // With a null first argument the call changes nothing and only reports the current state.
  // SS_ONSTACK is set while the code runs on the alternate signal stack.
  sigaltstack(nullptr, &stack);
  const std::string text = "number " + std::to_string(number) +
                           ((stack.ss_flags & SS_ONSTACK) ? " in the handler\n" : " outside\n");
  if (write(STDERR_FILENO, text.data(), text.size()) < 0) return;
}

// FaultGuarded takes no arguments, so the kind of fault reaches it through this variable, set in
// the child just before the guarded run.
const char* guarded_fault = "";

void FaultGuarded() {
  Fault(guarded_fault);
}

// Outside a guarded run the report is written in the handler; inside one the handler
// only jumps back to the guard, so the report runs on the program's stack; a fault in the
// report still ends at once.
TEST(RunTimeSignals, FaultsReachTheReportWithTheRunTimeNumberAndExitCodeZero) {
  // In this style the child runs the test binary again up to the statement, instead of going on
  // from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* fault;
    bool guarded;
    host::RunTimeErrorReport report;
    const char* output;
  } rows[] = {
      {"divide", false, WriteNumber, "number 200"},
      {"memory", false, WriteNumber, "number 216"},
      {"divide", false, FaultAgain, "a second run-time error"},
      {"divide", true, WriteNumberAndPlace, "number 200 outside"},
      {"memory", true, WriteNumberAndPlace, "number 216 outside"},
      {"divide", true, FaultAgain, "a second run-time error"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.fault) + (row.guarded ? ", guarded" : ""));
    // The child must exit with 0 and its error output must contain a match for row.output. If no
    // fault comes, the code 3 makes the row fail.
    EXPECT_EXIT(
        {
          host::CatchRunTimeSignals(row.report);
          guarded_fault = row.fault;
          if (row.guarded)
            host::RunGuarded(FaultGuarded);
          else
            Fault(row.fault);
          std::_Exit(3);  // the fault did not happen
        },
        ::testing::ExitedWithCode(0), row.output);
  }
}

TEST(RunTimeSignals, AGuardedRunWithoutAFaultReturns) {
  static int runs = 0;
  // The counter is static so that the lambda can use it without a capture; the reset keeps a
  // repeated run of the test starting from 0.
  runs = 0;
  host::RunGuarded([] { ++runs; });
  EXPECT_EQ(runs, 1);
}

}  // namespace
