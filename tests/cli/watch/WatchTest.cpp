#include "cli/watch/Watch.h"

#include <gtest/gtest.h>

#include "WatchFixture.h"

namespace {

using namespace watchtest;
using std::chrono::milliseconds;

TEST(WatchCoreClocks, GivesEveryCpuEachIntervalOnTheIntervalsBeatAndEndsWithTheSummary) {
  ScriptedWatch script;
  script.Intervals = {{Counted(0, 1.0e9, 3.0e9, 0.33), Counted(1, 2.0e9, 3.0e9, 0.66)},
                      {Counted(0, 3.0e9, 3.0e9, 1.0), Counted(1, 2.0e9, 3.0e9, 0.66)},
                      {Counted(0, 2.0e9, 3.0e9, 0.66), Counted(1, 2.0e9, 3.0e9, 0.66)}};
  const cli::WatchPlan plan = PlanOf({0, 1}, {}, 1, 3);
  KeptReport report;
  EXPECT_EQ(cli::WatchCoreClocks(plan, script.Machine(), report), 0);

  EXPECT_EQ(script.SampledAt, (std::vector<double>{0, 1, 2}));
  ASSERT_EQ(report.Intervals.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(report.Intervals[i].Index, static_cast<long long>(i));
    EXPECT_DOUBLE_EQ(report.Intervals[i].Seconds, static_cast<double>(i));
    ASSERT_EQ(report.Intervals[i].Cpus.size(), 2u);
    EXPECT_EQ(report.Intervals[i].Cpus[1].Cpu, 1);
  }
  EXPECT_GT(report.Idles, 0);  // the table may follow a resize while the watch waits
  EXPECT_EQ(report.Ends, 1);
  EXPECT_EQ(report.IntervalsAtEnd, 3);
  ASSERT_EQ(report.CpusAtEnd.size(), 2u);
  EXPECT_DOUBLE_EQ(report.CpusAtEnd[0].Lowest, 1.0e9);
  EXPECT_DOUBLE_EQ(report.CpusAtEnd[0].Mean(), 2.0e9);
  EXPECT_DOUBLE_EQ(report.CpusAtEnd[0].Highest, 3.0e9);
}

// The active estimates run on the CPUs without another source only, with the plan's length; an
// interval they overrun is not made up for by the next in a hurry: the next starts at once, and
// the one after a whole interval later.
TEST(WatchCoreClocks, EstimatesTheActiveCpusOnlyAndAnOverrunIntervalIsNotMadeUpFor) {
  ScriptedWatch script;
  script.Intervals = {{Counted(0, 1.0e9, 3.0e9, 0.33), Active(1), Active(2)}};
  script.EstimateTakes = {milliseconds(1500)};
  const cli::WatchPlan plan = PlanOf({0, 1, 2}, {}, 1, 3);
  KeptReport report;
  EXPECT_EQ(cli::WatchCoreClocks(plan, script.Machine(), report), 0);

  EXPECT_EQ(script.SampledAt, (std::vector<double>{0, 1.5, 2.5}));
  ASSERT_EQ(script.Estimated.size(), 6u);
  for (const auto& [cpu, length] : script.Estimated) {
    EXPECT_TRUE(cpu == 1 || cpu == 2) << cpu;
    EXPECT_EQ(length, plan.ActiveLength);
  }
  const cli::CpuFigures& active = report.Intervals.back().Cpus[2];
  ASSERT_TRUE(active.Clock);
  EXPECT_DOUBLE_EQ(active.Clock->Hz, 3.0e9 + 2);
  EXPECT_DOUBLE_EQ(active.Clock->UncertaintyHz, 1.0e6);
  EXPECT_DOUBLE_EQ(active.IntervalSeconds, 0.5);
  EXPECT_EQ(active.Source, CoreClockSource::Active);
}

TEST(WatchCoreClocks, AFailedEstimateIsSaidOnceAndItsCpuHasNoFigure) {
  ScriptedWatch script;
  script.Intervals = {{Active(0), Active(1)}};
  script.Estimate = [](int cpu, double, std::chrono::nanoseconds) {
    tscrate::CoreClockResult result;
    if (cpu == 1) {
      result.Error = tscrate::MeasureError::CannotPin;
      result.Detail = "the thread cannot be held on CPU 1";
    } else {
      result.Value.MedianHz = 3.0e9;
    }
    return result;
  };
  KeptReport report;
  EXPECT_EQ(cli::WatchCoreClocks(PlanOf({0, 1}, {}, 1, 4), script.Machine(), report), 0);
  EXPECT_EQ(report.Notices, (std::vector<std::string>{
                                "the active estimate on CPU 1 failed: the thread cannot be held "
                                "on CPU 1"}));
  EXPECT_FALSE(report.Intervals.back().Cpus[1].Clock);
  EXPECT_TRUE(report.Intervals.back().Cpus[0].Clock);
}

// Stopped (Ctrl-C) while it waits, or unable to read the CPUs: the watch ends its report either
// way, with what it found so far.
TEST(WatchCoreClocks, StoppedOrFailedItStillEndsTheReportWithWhatItHas) {
  struct Row {
    int stopAfterSleeps;
    bool sampleFails;
    std::size_t intervalsDone;
    int status;
    std::size_t notices;
  };
  const Row rows[] = {
      {25, false, 2, 0, 0},  // 1 s intervals of 50 ms slices: stopped in the second wait
      {0, false, 0, 0, 0},   // stopped before the first sample: a summary of nothing
      {-1, true, 1, 1, 1},   // the second sample fails
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stopAfterSleeps);
    ScriptedWatch script;
    script.Intervals = {{Counted(0, 1.0e9, 3.0e9, 0.33)}};
    script.StopAfterSleeps = row.stopAfterSleeps;
    script.SampleFailsAt = row.sampleFails;
    script.FailingInterval = 1;
    KeptReport report;
    EXPECT_EQ(cli::WatchCoreClocks(PlanOf({0}), script.Machine(), report), row.status);
    EXPECT_EQ(report.Intervals.size(), row.intervalsDone);
    EXPECT_EQ(report.Ends, 1);
    EXPECT_EQ(report.IntervalsAtEnd, static_cast<long long>(row.intervalsDone));
    EXPECT_EQ(report.Notices.size(), row.notices);
  }
}

TEST(WatchCoreClocks, PassesTheSamplersNoticesOnEachOnce) {
  ScriptedWatch script;
  script.Intervals = {{Counted(0, 1.0e9, 3.0e9, 0.33)}};
  script.Notices = {{"APERF/MPERF refused for CPU 0"}, {}, {"the kernel's last figure refused"}};
  KeptReport report;
  cli::WatchCoreClocks(PlanOf({0}, {}, 1, 3), script.Machine(), report);
  EXPECT_EQ(report.Notices, (std::vector<std::string>{"APERF/MPERF refused for CPU 0",
                                                      "the kernel's last figure refused"}));
}

// A CPU taken offline mid-watch and brought back, another idle for a whole interval: neither
// interval gives a figure, so neither reads 0 Hz in the records or pulls the summary's minimum
// down.
TEST(WatchCoreClocks, OfflineAndIdleIntervalsGiveNoFigureAndLeaveTheSummaryAlone) {
  ScriptedWatch script;
  script.Intervals = {{Counted(0, 2.0e9, 3.0e9, 0.66), Counted(1, 2.0e9, 3.0e9, 0.66)},
                      {InState(0, CoreClockSource::MsrPmu, CoreClockState::Idle),
                       InState(1, CoreClockSource::None, CoreClockState::Offline)},
                      {Counted(0, 3.0e9, 3.0e9, 1.0),
                       InState(1, CoreClockSource::MsrPmu, CoreClockState::Starting)},
                      {Counted(0, 3.0e9, 3.0e9, 1.0), Counted(1, 4.0e9, 4.0e9, 1.0)}};
  KeptReport report;
  EXPECT_EQ(cli::WatchCoreClocks(PlanOf({0, 1}, {}, 1, 4), script.Machine(), report), 0);
  ASSERT_EQ(report.Intervals.size(), 4u);
  EXPECT_EQ(report.Intervals[1].Cpus[0].State, CoreClockState::Idle);
  EXPECT_FALSE(report.Intervals[1].Cpus[0].Clock);
  EXPECT_EQ(report.Intervals[1].Cpus[1].State, CoreClockState::Offline);
  EXPECT_FALSE(report.Intervals[1].Cpus[1].Clock);
  EXPECT_FALSE(report.Intervals[2].Cpus[1].Clock);
  ASSERT_EQ(report.CpusAtEnd.size(), 2u);
  EXPECT_EQ(report.CpusAtEnd[0].Count, 3);
  EXPECT_DOUBLE_EQ(report.CpusAtEnd[0].Lowest, 2.0e9);
  EXPECT_EQ(report.CpusAtEnd[1].Count, 2);
  EXPECT_DOUBLE_EQ(report.CpusAtEnd[1].Lowest, 2.0e9);
  EXPECT_DOUBLE_EQ(report.CpusAtEnd[1].Highest, 4.0e9);
}

TEST(ActiveLengthFor, IsHalfTheIntervalWithinWhatTheEstimateTakes) {
  const std::pair<long double, std::chrono::nanoseconds> rows[] = {
      {0.1L, milliseconds(50)},
      {1, milliseconds(500)},
      {60, std::chrono::seconds(10)},
      {0.01L, milliseconds(10)},
  };
  for (const auto& [interval, length] : rows) {
    EXPECT_EQ(cli::ActiveLengthFor(interval), length) << static_cast<double>(interval);
  }
}

}  // namespace
