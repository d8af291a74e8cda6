// Every CPU's clock on the real machine, through the public headers: plausibility only.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "tscrate/tscrate.h"

namespace {

using namespace std::chrono_literals;

// Checks core clocks along two paths that both start from a 20 ms measurement of the counter's
// rate, since each turns that rate into clock figures. The first test starts a sampler with the
// rate, samples twice, then holds the readings against the notices and the CPU groups against the
// list of present CPUs. The second asks for one short estimate on the first allowed CPU.
TEST(CoreClocks, EveryPresentCpuHasASourceAndOneKindOfCore) {
  const tscrate::RateResult counter = tscrate::MeasureRate(20ms);
  ASSERT_TRUE(counter) << counter.Detail;
  tscrate::CoreClockSettings settings;
  settings.CounterHz = counter.Value.Hz;
  tscrate::CoreClockSamplerResult started = tscrate::CoreClockSampler::Start(settings);
  ASSERT_TRUE(started) << started.Detail;
  std::vector<tscrate::CoreClockReading> readings;
  for (int sample = 0; sample < 2; ++sample) {
    ASSERT_EQ(started.Value.Sample(readings), tscrate::MeasureError::None);
  }
  const std::vector<tscrate::CoreClockNotice> notices = started.Value.TakeNotices();
  // The same vector went through both samples, so one reading per CPU here also shows that Sample
  // replaces the old readings instead of adding to them.
  ASSERT_EQ(readings.size(), started.Value.Cpus().size());
  for (const tscrate::CoreClockReading& reading : readings) {
    if (reading.State == tscrate::CoreClockState::Offline) {
      continue;
    }
    EXPECT_NE(reading.Source, tscrate::CoreClockSource::None) << reading.Cpu;
    // The last source means every other was refused for this CPU, each said with its reason.
    if (reading.Source == tscrate::CoreClockSource::Active) {
      EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [&](const auto& notice) {
        return notice.Source == tscrate::CoreClockSource::Active &&
               std::count(notice.Cpus.begin(), notice.Cpus.end(), reading.Cpu) == 1;
      })) << reading.Cpu;
    }
    // A figure may be missing, which is no failure; one that is present must lie between 1 MHz and
    // 20 GHz.
    for (const auto& figure : {reading.Effective, reading.Busy, reading.Reported}) {
      if (figure) {
        EXPECT_GT(figure->Hz, 1.0e6) << reading.Cpu;
        EXPECT_LT(figure->Hz, 2.0e10) << reading.Cpu;
      }
    }
  }

  const tscrate::CoreTypes types = tscrate::ReadCoreTypes();
  std::vector<int> grouped;
  // Joining and sorting the groups proves that each present CPU is in exactly one. With CPUs 0 to
  // 3, groups {0,2} and {1,3} pass, while {0,1} and {1,2,3} give 0,1,1,2,3 and fail.
  for (const tscrate::CoreGroup& group : types.Groups) {
    grouped.insert(grouped.end(), group.Cpus.begin(), group.Cpus.end());
  }
  std::sort(grouped.begin(), grouped.end());
  EXPECT_EQ(grouped, tscrate::PresentCpus());
  EXPECT_EQ(types.Basis.empty(), types.Groups.size() == 1);
}

TEST(CoreClocks, TheShortActiveEstimateIsAPlausibleClock) {
  const tscrate::RateResult counter = tscrate::MeasureRate(20ms);
  ASSERT_TRUE(counter) << counter.Detail;
  const int cpu = tscrate::AllowedCpus().front();
  const tscrate::CoreClockResult estimate =
      tscrate::EstimateCoreClockOn(cpu, counter.Value.Hz, 20ms);
  ASSERT_TRUE(estimate) << estimate.Detail;
  EXPECT_GT(estimate.Value.MedianHz, 1.0e7);
  EXPECT_LT(estimate.Value.MedianHz, 2.0e10);
  EXPECT_LE(estimate.Value.LowestHz, estimate.Value.MedianHz);
}

}  // namespace
