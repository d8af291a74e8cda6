#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cli/Series.h"
#include "platform/Errors.h"
#include "tests/support/ScriptedMachine.h"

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

TEST(ClassicSeries, RunsTheWindowsSeriesCallForCall) {
  ScriptedMachine cliMachine;
  ScriptedMachine windowMachine;
  TimeBaseOn cli(cliMachine);
  TimeBaseOn window(windowMachine);

  std::vector<std::int64_t> startedAt;
  std::vector<std::int64_t> finishedAt;
  const std::int64_t begin = cliMachine.NowNanoseconds;
  cli::SeriesEvents events;
  events.TestStarting = [&](int) { startedAt.push_back(cliMachine.NowNanoseconds); };
  events.TestFinished = [&](int, const cli::TestOutcome&) {
    finishedAt.push_back(cliMachine.NowNanoseconds);
  };
  const std::vector<cli::TestOutcome> outcomes =
      cli::RunClassicSeries(cli.time, kSeconds, kTests, events);

  // The window's series by hand: the warm-up, then each test scaled by the result before it.
  long double estimate = window.time.Calibrate(0.5, 233000000);
  ASSERT_EQ(outcomes.size(), static_cast<std::size_t>(kTests));
  for (int i = 0; i < kTests; ++i) {
    const long double r = window.time.Calibrate(kSeconds, estimate);
    estimate = r;
    EXPECT_EQ(outcomes[i].FrequencyHz, r) << "test " << i;
    EXPECT_FALSE(outcomes[i].Precise);
  }
  EXPECT_EQ(cliMachine.CycleReadCount, windowMachine.CycleReadCount);
  EXPECT_EQ(cliMachine.CounterReadCount, windowMachine.CounterReadCount);

  // The warm-up waits 0.5 s at 233 MHz, about 58 ms of a 2 GHz counter; each test then waits
  // close to the seconds asked for, because its scale is the result before it.
  EXPECT_NEAR(static_cast<double>(startedAt[0] - begin), 0.5 * 233e6 / 2e9 * 1e9, 1e5);
  for (int i = 0; i < kTests; ++i) {
    EXPECT_NEAR(static_cast<double>(finishedAt[i] - startedAt[i]), 1e7, 1e5) << "test " << i;
  }
}

TEST(ClassicSeries, WithoutAClockItIsAMeasurementError) {
  ScriptedMachine machine;
  machine.HasCounter = false;
  TimeDate time(machine);
  EXPECT_THROW(cli::RunClassicSeries(time, kSeconds, 1, {}), platform::Error);
  EXPECT_EQ(machine.CounterReadCount, 0);
}

}  // namespace
