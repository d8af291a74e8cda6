/*
 * Runs the core clock's public calls on a ScriptedHost, where the true answer is known: the script
 * adds 4 times per simulated nanosecond, so an estimate should come to 4 GHz. One test covers a
 * single estimate and its refusals, one the life of a sampler, and one the texts of the sources.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/engine/MachineUnderTest.h"
#include "tests/engine/ScriptedHost.h"
#include "tscrate/CoreClocks.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ScriptedHost;
using tscrate::MeasureError;

constexpr double kCounterHz = 3.0e9;  // the script's counter; its core adds at 4 GHz

TEST(EstimateCoreClockOn, RunsAShortEstimateHeldOnThatCpu) {
  ScriptedHost host;
  host.Refused = {3};
  const tscrate::CoreClockResult estimate =
      testing_support::On(host, [] { return tscrate::EstimateCoreClockOn(1, kCounterHz, 50ms); });
  ASSERT_TRUE(estimate) << estimate.Detail;
  // The allowance is 0.1 percent, or 4 MHz.
  EXPECT_NEAR(estimate.Value.MedianHz, 4.0e9, 4.0e9 * 1e-3);
  EXPECT_EQ(estimate.Value.Repeats, 15);
  // A quarter of the 50 ms warms up; the rest, at about one addition per counter cycle, repeats.
  EXPECT_NEAR(static_cast<double>(estimate.Value.AdditionsPerRepeat), 0.75 * 0.05 * 3.0e9 / 15,
              1000);
  EXPECT_EQ(host.Moves.front(), 1);
  EXPECT_FALSE(host.Pinned);

  struct Row {
    int Cpu;
    double Hz;
    std::chrono::nanoseconds Length;
    MeasureError Error;
  };
  // The same host serves these calls: CPU 3 fails because Refused lists it, and the others because
  // the counter's rate is 0 or the length, 9 ms or 11 s, is out of range.
  const Row rows[] = {
      {3, kCounterHz, 50ms, MeasureError::CannotPin},
      {1, 0, 50ms, MeasureError::InvalidArgument},
      {1, kCounterHz, 9ms, MeasureError::InvalidArgument},
      {1, kCounterHz, 11s, MeasureError::InvalidArgument},
  };
  for (const Row& row : rows) {
    const tscrate::CoreClockResult refused = testing_support::On(
        host, [&] { return tscrate::EstimateCoreClockOn(row.Cpu, row.Hz, row.Length); });
    EXPECT_EQ(refused.Error, row.Error) << row.Cpu << " " << row.Hz << " " << row.Length.count();
    EXPECT_FALSE(refused.Detail.empty());
  }
}

TEST(CoreClockSampler, StartsSamplesAndMovesBehindTheLibrarysCalls) {
  ScriptedHost host;
  host.Cpus = {0, 2};
  // Declared before the sampler, so it is destroyed after it.
  const testing_support::MachineUnderTest under(host);
  tscrate::CoreClockSettings settings;
  settings.CounterHz = kCounterHz;
  tscrate::CoreClockSamplerResult started = tscrate::CoreClockSampler::Start(settings);
  ASSERT_TRUE(started) << started.Detail;
  tscrate::CoreClockSampler sampler = std::move(started.Value);
  EXPECT_EQ(sampler.Cpus(), (std::vector<int>{0, 2}));
  // The script lists no perf events and no registers, so no cycle count can be opened on CPU 2 and
  // Active is what remains. CPU 1 is not in Cpus and has no source.
  EXPECT_EQ(sampler.SourceOf(2), tscrate::CoreClockSource::Active);
  EXPECT_EQ(sampler.SourceOf(1), tscrate::CoreClockSource::None);
  EXPECT_FALSE(sampler.TakeNotices().empty());
  std::vector<tscrate::CoreClockReading> readings;
  EXPECT_EQ(sampler.Sample(readings), MeasureError::None);
  // This has to end the test on failure, since readings[1] is used below.
  ASSERT_EQ(readings.size(), 2U);
  EXPECT_EQ(readings[1].Cpu, 2);
  EXPECT_STREQ(tscrate::SourceKey(readings[1].Source), "active");
  EXPECT_FALSE(tscrate::CountsCycles(readings[1].Source));
  EXPECT_TRUE(tscrate::CountsCycles(tscrate::CoreClockSource::MsrDevice));

  // A sampler that was not started reports a failure and lists no CPUs.
  tscrate::CoreClockSampler none;
  EXPECT_EQ(none.Sample(readings), MeasureError::Failed);
  EXPECT_TRUE(none.Cpus().empty());
  settings.CounterHz = 0;
  EXPECT_EQ(tscrate::CoreClockSampler::Start(settings).Error, MeasureError::InvalidArgument);
}

TEST(CoreClockSampler, EverySourceHasAKeyAndAName) {
  using tscrate::CoreClockSource;
  // A new source has to be added to this list by hand to be checked.
  for (const CoreClockSource source :
       {CoreClockSource::MsrPmu, CoreClockSource::MsrDevice, CoreClockSource::PmuCycles,
        CoreClockSource::KernelAverage, CoreClockSource::KernelLast,
        CoreClockSource::WindowsCounter, CoreClockSource::Active}) {
    EXPECT_STRNE(tscrate::SourceKey(source), "none");
    EXPECT_STRNE(tscrate::SourceName(source), "no source");
  }
}

}  // namespace
