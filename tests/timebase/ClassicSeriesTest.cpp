#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/Errors.h"
#include "tests/support/ScriptedMachine.h"
#include "timebase/ClassicSeries.h"

namespace {

using testing_support::ScriptedMachine;

constexpr long double kSeconds = 0.01L;
constexpr int kTests = 4;

// A time base on a steady scripted machine of 2 GHz whose construction has already run.
struct TimeBaseOn {
  explicit TimeBaseOn(ScriptedMachine& m) : machine(m), time(m) {}
  ScriptedMachine& machine;
  TimeDate time;
};

// The calibration reads that make one test fail: its two performance-counter reads fall on the
// same tick.
void QueueFailingCalibration(ScriptedMachine& machine) {
  constexpr std::uint64_t kCycles = 2000000000000;
  for (const std::uint64_t reading :
       {std::uint64_t{0}, std::uint64_t{0}, kCycles, kCycles, kCycles}) {
    machine.CycleReads.push_back(reading);
  }
  machine.CounterReads.push_back(0);
  machine.CounterReads.push_back(0);
}

TEST(ClassicSeries, RunsTheWarmUpAndTheChainCallForCall) {
  ScriptedMachine seriesMachine;
  ScriptedMachine byHandMachine;
  TimeBaseOn series(seriesMachine);
  TimeBaseOn byHand(byHandMachine);

  std::vector<std::int64_t> startedAt;
  std::vector<std::int64_t> finishedAt;
  std::vector<long double> handedOn;
  const std::int64_t begin = seriesMachine.NowNanoseconds;
  timebase::ClassicSeriesEvents events;
  events.TestStarting = [&](int) { startedAt.push_back(seriesMachine.NowNanoseconds); };
  events.TestFinished = [&](int index, long double hz) {
    EXPECT_EQ(index, static_cast<int>(handedOn.size()));
    finishedAt.push_back(seriesMachine.NowNanoseconds);
    handedOn.push_back(hz);
  };
  const std::vector<long double> results =
      timebase::RunClassicSeries(series.time, kSeconds, kTests, events);

  // The series by hand: the warm-up, then each test scaled by the result before it.
  long double estimate = byHand.time.Calibrate(0.5, 233000000);
  ASSERT_EQ(results.size(), static_cast<std::size_t>(kTests));
  for (int i = 0; i < kTests; ++i) {
    const long double r = byHand.time.Calibrate(kSeconds, estimate);
    estimate = r;
    EXPECT_EQ(results[i], r) << "test " << i;
  }
  EXPECT_EQ(handedOn, results);
  EXPECT_EQ(seriesMachine.CycleReadCount, byHandMachine.CycleReadCount);
  EXPECT_EQ(seriesMachine.CounterReadCount, byHandMachine.CounterReadCount);

  // The warm-up waits 0.5 s at 233 MHz, about 58 ms of a 2 GHz counter; each test then waits
  // close to the seconds asked for, because its scale is the result before it.
  EXPECT_NEAR(static_cast<double>(startedAt[0] - begin), 0.5 * 233e6 / 2e9 * 1e9, 1e5);
  for (int i = 0; i < kTests; ++i) {
    EXPECT_NEAR(static_cast<double>(finishedAt[i] - startedAt[i]), 1e7, 1e5) << "test " << i;
  }
}

// A chain continued from a given scale: the window's after reading its inputs, the benchmark's
// from one wait to the next.
TEST(ClassicSeries, TestsStartFromTheScaleGivenAndReturnTheLastResult) {
  struct Row {
    long double estimate;
    int tests;
    double firstWaitNanoseconds;  // at the 2 GHz counter
  };
  const Row rows[] = {
      {2e9L, 2, 1e7},  // the right scale: the seconds asked for
      {1e9L, 1, 5e6},  // half the rate: half the wait, then the result is right
      {2e9L, 0, 0},    // no test: the scale given back, nothing read
      {2e9L, -3, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tests);
    ScriptedMachine machine;
    TimeBaseOn base(machine);
    const int cycleReadsBefore = machine.CycleReadCount;
    std::vector<std::int64_t> waits;
    std::int64_t startedAt = 0;
    timebase::ClassicSeriesEvents events;
    events.TestStarting = [&](int) { startedAt = machine.NowNanoseconds; };
    events.TestFinished = [&](int, long double) {
      waits.push_back(machine.NowNanoseconds - startedAt);
    };

    const long double last =
        timebase::RunClassicTests(base.time, row.estimate, kSeconds, row.tests, events);

    if (row.tests < 1) {
      EXPECT_EQ(last, row.estimate);
      EXPECT_EQ(machine.CycleReadCount, cycleReadsBefore);
      EXPECT_TRUE(waits.empty());
      continue;
    }
    EXPECT_NEAR(static_cast<double>(last), 2e9, 1e6);
    ASSERT_EQ(waits.size(), static_cast<std::size_t>(row.tests));
    EXPECT_NEAR(static_cast<double>(waits[0]), row.firstWaitNanoseconds, 1e5);
  }
}

TEST(ClassicSeries, AFailingTestEndsTheSeriesAfterHandingOnTheResultsBeforeIt) {
  ScriptedMachine machine;
  TimeBaseOn base(machine);
  std::vector<long double> handedOn;
  timebase::ClassicSeriesEvents events;
  events.TestFinished = [&](int, long double hz) {
    handedOn.push_back(hz);
    if (handedOn.size() == 2) {
      QueueFailingCalibration(machine);  // the third test's
    }
  };

  EXPECT_THROW(timebase::RunClassicSeries(base.time, kSeconds, 5, events),
               platform::DivisionByZero);
  EXPECT_EQ(handedOn.size(), 2u);
}

TEST(ClassicSeries, WithoutAClockItIsAnErrorBeforeAnyRead) {
  ScriptedMachine machine;
  machine.HasCounter = false;
  TimeDate time(machine);
  try {
    timebase::RunClassicSeries(time, kSeconds, 1, {});
    ADD_FAILURE() << "no error";
  } catch (const platform::Error& error) {
    EXPECT_STREQ(error.what(), "The clock CLOCK_MONOTONIC_RAW is not available on this system");
  }
  EXPECT_EQ(machine.CounterReadCount, 0);
}

}  // namespace
