#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>

#include "platform/Counters.h"
#include "platform/Errors.h"
#include "tests/support/ScriptedMachine.h"
#include "timebase/Timedateu.h"

namespace {

using testing_support::ScriptedMachine;

// A time base built on a machine without a performance counter does no counter reads during
// construction, so every read a test sees is its own.
struct CalibrationTest : ::testing::Test {
  CalibrationTest() {
    machine.HasCounter = false;
    time = std::make_unique<TimeDate>(machine);
    machine.HasCounter = true;
    machine.Messages.clear();
    machine.CycleReadCount = 0;
    machine.CounterReadCount = 0;
    machine.Calls.clear();
  }
  ScriptedMachine machine;
  std::unique_ptr<TimeDate> time;
};

std::uint64_t Count(std::uint32_t high, std::uint32_t low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

TEST_F(CalibrationTest, ScriptedCalibrationMakesOneLoopReadAndMeasuresCyclesPerSecond) {
  machine.PerformanceHz = 1000;
  machine.CycleReads = {1000, 1200, 1250, 1300, 1500};
  machine.CounterReads = {5000, 5003};

  const long double result = time->Calibrate(1, 100);

  // 300 cycles between the midpoints in 0.003 s of the performance counter.
  EXPECT_NEAR(static_cast<double>(result), 100000.0, 100000.0 * 1e-15);
  // Each performance-counter read between two counter reads, exactly one loop read (1250)
  // between the brackets.
  EXPECT_EQ(machine.Calls, "FCPCCCPC");
  EXPECT_TRUE(machine.CycleReads.empty());
  EXPECT_EQ(time->PerformanceFrequency, 1000.0L);
}

TEST_F(CalibrationTest, WaitEndsOnTheFirstReadThatReachesItsTarget) {
  // Estimate 100: the bracket reads put the start at 10 s, so a wait of 1 s ends at 11 s, which
  // the first loop read (1100 cycles) hits exactly. The reads after it form the end bracket.
  machine.PerformanceHz = 1000;
  machine.CycleReads = {1000, 1000, 1100, 1300, 1400, 1500};
  machine.CounterReads = {5000, 5004};

  const long double result = time->Calibrate(1, 100);

  EXPECT_EQ(machine.Calls, "FCPCCCPC");
  EXPECT_EQ(machine.CycleReads, std::deque<std::uint64_t>{1500});
  // 350 cycles between the midpoints (1000 and 1350) in 0.004 s.
  EXPECT_NEAR(static_cast<double>(result), 87500.0, 87500.0 * 1e-15);
}

TEST_F(CalibrationTest, ResultDividesTheEstimateFirstAndMultipliesBySpanAfter) {
  // Counts and ticks for which dividing first and multiplying first differ in the last bit of
  // an extended real.
  machine.PerformanceHz = 1000000000;
  machine.CycleReads = {1328628, 1328743, 1328743, 6415591, 6415715};
  machine.CounterReads = {5923776, 7989339};
  const long double quotientFirst = 2462751075.614735547220334L;
  const long double productFirst = 2462751075.614735546987504L;
  ASSERT_NE(quotientFirst, productFirst);

  EXPECT_EQ(time->Calibrate(0, 233000000), quotientFirst);
}

TEST_F(CalibrationTest, CountsAreFormedFromUnsignedHalves) {
  struct Row {
    std::uint32_t high;
    std::uint32_t low;
    long double expected;
  };
  const Row rows[] = {
      {1, 4294967295u, 8589934591.0L},                      // 2^33 - 1, not negative
      {0x80000000u, 0, 9223372036854775808.0L},             // top bit set is still positive
      {0xFFFFFFFFu, 0xFFFFFFFFu, 18446744073709551615.0L},  // 2^64 - 1, exact
      {0, 1000, 1000.0L},
  };
  for (const Row& row : rows) {
    machine.CycleReads = {Count(row.high, row.low), Count(row.high, row.low)};
    EXPECT_EQ(time->CycleSeconds(1), row.expected);
    EXPECT_EQ(time->SampleCycleSeconds(1), row.expected);
    EXPECT_EQ(time->CycleCount, row.expected);
    EXPECT_EQ(time->CycleCountHigh, static_cast<long double>(row.high));
    EXPECT_EQ(time->CycleCountLow, static_cast<long double>(row.low));
    EXPECT_EQ(time->CycleCount, time->CycleCountHigh * 4294967296.0L + time->CycleCountLow);
  }
}

TEST_F(CalibrationTest, CycleSecondsDividesByTheFrequencyAndStoresNothing) {
  machine.CycleReads = {1000, 1000};
  EXPECT_EQ(time->SampleCycleSeconds(500), 2.0L);
  machine.CycleReads = {Count(7, 7)};
  EXPECT_EQ(time->CycleSeconds(500), static_cast<long double>(Count(7, 7)) / 500);
  EXPECT_EQ(time->CycleCount, 1000.0L);  // untouched by CycleSeconds
}

TEST_F(CalibrationTest, ZeroOrNegativeWaitEndsAfterOneLoopRead) {
  for (const long double wait : {0.0L, -1.0L}) {
    machine.CycleReadCount = 0;
    time->Calibrate(wait, 2000000000);
    EXPECT_EQ(machine.CycleReadCount, 5);
  }
}

TEST_F(CalibrationTest, DoubledEstimateDoublesTheWaitAndKeepsTheResult) {
  machine.CycleHz = 2000000000;
  const long double single = time->Calibrate(0.001L, 2000000000);
  const int singleReads = machine.CycleReadCount;
  machine.CycleReadCount = 0;
  const long double doubled = time->Calibrate(0.001L, 4000000000);
  const int doubledReads = machine.CycleReadCount;

  EXPECT_NEAR(static_cast<double>(single), 2e9, 1e-6);
  EXPECT_NEAR(static_cast<double>(doubled), static_cast<double>(single), 1e-6);
  // Loop reads, less the four bracket reads, scale with the estimate.
  EXPECT_NEAR(doubledReads - 4, 2 * (singleReads - 4), 2);
  EXPECT_GT(singleReads, 100);
}

TEST_F(CalibrationTest, DivisionByZeroEndsTheCalibrationAndKeepsTheStoredFrequency) {
  struct Row {
    const char* what;
    std::int64_t performanceHz;
    long double estimate;
    std::deque<std::int64_t> counterReads;
    std::deque<std::uint64_t> cycleReads;
  };
  const Row rows[] = {
      {"estimate 0", 1000000000, 0, {}, {}},
      {"estimate 0 at a count of 0", 1000000000, 0, {}, {0}},
      {"performance frequency 0", 0, 2000000000, {5000, 6000}, {}},
      {"performance frequency 0, first read 0", 0, 2000000000, {0, 6000}, {}},
      {"equal counter reads", 1000000000, 2000000000, {5000, 5000}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    machine.PerformanceHz = row.performanceHz;
    machine.CounterReads = row.counterReads;
    machine.CycleReads = row.cycleReads;
    EXPECT_THROW(time->Calibrate(0.0001L, row.estimate), platform::DivisionByZero);
    EXPECT_EQ(time->PerformanceFrequency, static_cast<long double>(row.performanceHz));
  }
}

TEST_F(CalibrationTest, ReadsAtFrequencyZeroAreADivisionByZeroEvenAtCountZero) {
  for (const std::uint64_t count : {std::uint64_t{0}, std::uint64_t{1000}}) {
    SCOPED_TRACE(count);
    machine.CycleReads = {count, count};
    EXPECT_THROW(time->CycleSeconds(0), platform::DivisionByZero);
    EXPECT_THROW(time->SampleCycleSeconds(0), platform::DivisionByZero);
  }
}

TEST_F(CalibrationTest, EstimateChainsAShortCalibrationIntoOneOfATenthOfASecond) {
  machine.CycleHz = 3000000000;
  machine.StepNanoseconds = 500;
  const long double estimate = time->EstimateFrequency();
  EXPECT_NEAR(static_cast<double>(estimate), 3e9, 1e-3);

  // Two calibrations, each opening with its frequency query. The first waits 0.001 s at the
  // 233 MHz guess, that is 233000 cycles; the second waits 0.1 s at the first one's result.
  const std::string& calls = machine.Calls;
  ASSERT_EQ(calls.front(), 'F');
  const std::size_t second = calls.find('F', 1);
  ASSERT_NE(second, std::string::npos);
  ASSERT_EQ(calls.find('F', second + 1), std::string::npos);
  const auto loopReads = [](const std::string& calibration) {
    return static_cast<double>(std::count(calibration.begin(), calibration.end(), 'C') - 4);
  };
  const double readsPerSecond = 1e9 / static_cast<double>(machine.StepNanoseconds);
  EXPECT_NEAR(loopReads(calls.substr(0, second)), 233000 / 3e9 * readsPerSecond, 2);
  EXPECT_NEAR(loopReads(calls.substr(second)), 0.1 * readsPerSecond, 2);
}

// The one test on the real machine: plausibility, nothing timed.
TEST(RealCalibration, EstimateIsAPlausibleFrequency) {
  TimeDate time;
  const long double estimate = time.EstimateFrequency();
  EXPECT_GT(estimate, 10e6L);
  EXPECT_LT(estimate, 100e9L);
  EXPECT_GT(time.FrequencyCPU, 10e6L);
  // The performance counter's own rate: 1e9 on Linux, the system's on Windows.
  std::int64_t ticksPerSecond = 0;
  ASSERT_TRUE(platform::QueryPerformanceFrequency(ticksPerSecond));
  EXPECT_EQ(time.PerformanceFrequency, static_cast<long double>(ticksPerSecond));
}

}  // namespace
