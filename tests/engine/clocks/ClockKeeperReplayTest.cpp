// The clocks on a machine replaying a real one's CLOCK_MONOTONIC against its counter (an Intel
// KVM guest under tsc, switched to kvm-clock and back), so that the case runs on every machine:
// exact from the first reading under tsc, where the kernel's conversion (2600000155 counts a
// second) is not the calibration figure (2600000000), and a switch of the clock source absorbed
// within milliseconds, with no reading going back. The keeper is driven as the process's clocks
// drive it: re-anchorings when it plans them, and readers every 20 us that re-anchor a stale line
// at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "engine/clocks/ClockKeeper.h"
#include "engine/clocks/ClockSegment.h"
#include "tests/engine/RecordedClockHost.h"

namespace {

using testing_support::RecordedClockHost;

constexpr std::int64_t kMillisecond = 1000000;
constexpr std::int64_t kReadEvery = 20000;
// The kernel's frequency figure for the recorded counter (its calibration, the perf page's).
constexpr engine::PerfTimeScaling kCalibrated2600MHz{825955249u, 31};

struct Errors {
  std::int64_t FirstTenth = 0;   // the worst |reading - CLOCK_MONOTONIC| in the first 100 ms
  std::int64_t Later = 0;        // the worst after, away from the switches
  std::int64_t AfterSwitch = 0;  // the worst from 5 ms after a switch on
  std::int64_t LastAbove50 = 0;  // how long after a switch a reading was last beyond 50 ns
  bool WentBack = false;
  std::int64_t Readings = 0;
  std::string StartingSource;
};

// lateness: how many times its planned interval the background waits before each re-anchoring
// (on a loaded machine the thread is not scheduled on time).
void Record(const Errors& errors) {
  ::testing::Test::RecordProperty("first_tenth_worst_ns", std::to_string(errors.FirstTenth));
  ::testing::Test::RecordProperty("later_worst_ns", std::to_string(errors.Later));
  ::testing::Test::RecordProperty("last_above_50_ns_after_switch_us",
                                  std::to_string(errors.LastAbove50 / 1000));
}

Errors Replay(RecordedClockHost& host, std::int64_t lateness = 1) {
  engine::PublishedClock line;
  engine::ClockKeeper keeper(host, line);
  std::mutex mutex;
  std::unique_lock lock(mutex);
  const auto readCounter = [&host] { return host.ReadFencedCounter(); };

  keeper.Start();
  Errors errors;
  errors.StartingSource = keeper.Verdict().StartingRateSource;
  std::int64_t nextReanchor = host.NowNanoseconds + lateness * keeper.NextIntervalNanoseconds();
  std::int64_t last = 0;
  std::vector<std::int64_t> seenSwitch;  // CLOCK_MONOTONIC at the first reading after each switch
  const std::uint64_t start = host.CounterNow();
  const std::uint64_t end = host.LastCounter() - 3000000;
  while (host.CounterNow() < end) {
    host.Wait(kReadEvery);
    if (host.NowNanoseconds >= nextReanchor) {
      keeper.Reanchor(lock);
      nextReanchor = host.NowNanoseconds + lateness * keeper.NextIntervalNanoseconds();
    }
    std::int64_t reading = 0;
    std::int64_t unused = 0;
    std::uint64_t counter = 0;
    const auto readAndKeep = [&] { return counter = readCounter(); };
    if (!line.TryRead<false>(readAndKeep, reading, unused)) {
      if (!line.Read(readCounter).Current) {
        keeper.Reanchor(lock, false);
        nextReanchor = host.NowNanoseconds + lateness * keeper.NextIntervalNanoseconds();
      }
      const engine::ClockReading slow = line.Read(readAndKeep);
      if (!slow.Current || !slow.Counting) {
        ADD_FAILURE() << "the line stopped counting";
        return errors;
      }
      reading = slow.MonotonicNanoseconds;
    }
    ++errors.Readings;
    errors.WentBack = errors.WentBack || reading < last;
    last = reading;
    const std::int64_t error = std::abs(reading - host.MonotonicAt(counter));
    const std::int64_t since = host.MonotonicAt(counter) - host.MonotonicAt(start);
    // Since the first reading after a switch: a process kept from running through one sees it
    // only then.
    std::int64_t sinceSwitch = INT64_MAX;
    for (std::size_t s = 0; s < host.Switches().size(); ++s) {
      if (counter >= host.Switches()[s].Counter) {
        if (seenSwitch.size() <= s) {
          seenSwitch.push_back(host.MonotonicAt(counter));
        }
        sinceSwitch = host.MonotonicAt(counter) - seenSwitch[s];
      }
    }
    if (since < 100 * kMillisecond) {
      errors.FirstTenth = std::max(errors.FirstTenth, error);
    } else if (sinceSwitch >= 5 * kMillisecond) {
      errors.Later = std::max(errors.Later, error);
    }
    if (sinceSwitch != INT64_MAX && error > 50) {
      errors.LastAbove50 = std::max(errors.LastAbove50, sinceSwitch);
    }
  }
  return errors;
}

TEST(ClockKeeperReplay, ExactFromTheStartAndThroughASwitchToKvmClockAndBack) {
  RecordedClockHost host(testing_support::RecordedTscKvmClockSwitch());
  ASSERT_EQ(host.Switches().size(), 2u);
  // The kernel's calibration figure, 0.06 ppm from the rate its clock runs at.
  host.PerfAnswer = engine::Readout<engine::PerfTimeScaling>::Of(kCalibrated2600MHz);
  const Errors errors = Replay(host);
  Record(errors);
  EXPECT_EQ(errors.StartingSource, "vdso");
  EXPECT_GT(errors.Readings, 100000);
  EXPECT_FALSE(errors.WentBack);
  EXPECT_LE(errors.FirstTenth, 100) << "in the first 100 ms";
  EXPECT_LE(errors.Later, 50) << "after the first 100 ms, away from the switches";
  EXPECT_LE(errors.LastAbove50, 5 * kMillisecond) << "beyond 50 ns this long after a switch";
}

// Without the kernel's clock data (an older kernel, a layout refused), the line starts from a
// short measurement and still keeps within the bounds, at a switch too.
TEST(ClockKeeperReplay, WithoutTheKernelsClockDataTheLineConvergesAsFast) {
  struct NoClockData : RecordedClockHost {
    using RecordedClockHost::RecordedClockHost;
    engine::Readout<engine::KernelClockReading> KernelClock() override {
      return engine::Readout<engine::KernelClockReading>::Missing("no clock data");
    }
  };
  NoClockData host(testing_support::RecordedTscKvmClockSwitch());
  host.PerfAnswer = engine::Readout<engine::PerfTimeScaling>::Of(kCalibrated2600MHz);
  const Errors errors = Replay(host);
  Record(errors);
  EXPECT_EQ(errors.StartingSource, "measured");
  EXPECT_FALSE(errors.WentBack);
  EXPECT_LE(errors.FirstTenth, 100) << "in the first 100 ms";
  EXPECT_LE(errors.Later, 50) << "after the first 100 ms, away from the switches";
  EXPECT_LE(errors.LastAbove50, 5 * kMillisecond) << "beyond 50 ns this long after a switch";
}

// The background starved, as on a loaded machine: each re-anchoring comes four times later than
// planned. A correction meant for one interval must not run on for four and overshoot, each
// time further the other way; the corrected line goes stale instead, and a reader re-anchors.
TEST(ClockKeeperReplay, ALateBackgroundLeavesTheLineOnTheClock) {
  RecordedClockHost host(testing_support::RecordedTscKvmClockSwitch());
  const Errors errors = Replay(host, 4);
  Record(errors);
  EXPECT_FALSE(errors.WentBack);
  EXPECT_LE(errors.FirstTenth, 100) << "in the first 100 ms";
  EXPECT_LE(errors.Later, 50) << "after the first 100 ms, away from the switches";
  EXPECT_LE(errors.LastAbove50, 5 * kMillisecond) << "beyond 50 ns this long after a switch";
}

// The process kept from running for tens of milliseconds, the library's thread and the reader
// alike: a stop may fall anywhere, inside a bracket, between a re-anchoring's measurement and its
// new line, or while a corrected line is current so that it expires long before anyone re-anchors
// it. The line stays on the clock all the same.
struct Scheduler {
  const char* Name;
  std::int64_t QuotaRun;  // of every 100 ms; 0: no quota
  std::uint64_t StopOneIn;
  bool KernelClockData;
};

class ClockKeeperStoppedReplay : public ::testing::TestWithParam<Scheduler> {};

TEST_P(ClockKeeperStoppedReplay, TheLineStaysOnTheClock) {
  struct MaybeNoClockData : RecordedClockHost {
    using RecordedClockHost::RecordedClockHost;
    bool Refused = false;
    engine::Readout<engine::KernelClockReading> KernelClock() override {
      if (Refused) {
        return engine::Readout<engine::KernelClockReading>::Missing("no clock data");
      }
      return RecordedClockHost::KernelClock();
    }
  };
  const Scheduler& scheduler = GetParam();
  MaybeNoClockData host(testing_support::RecordedTscKvmClockSwitch());
  host.Refused = !scheduler.KernelClockData;
  host.PerfAnswer = engine::Readout<engine::PerfTimeScaling>::Of(kCalibrated2600MHz);
  if (scheduler.QuotaRun > 0) {
    host.Throttle(scheduler.QuotaRun, 100 * kMillisecond);
  }
  host.StopAtRandom(scheduler.StopOneIn, 10 * kMillisecond, 90 * kMillisecond);
  const Errors errors = Replay(host);
  Record(errors);
  EXPECT_GT(host.Stops(), 10);
  EXPECT_FALSE(errors.WentBack);
  EXPECT_LE(errors.FirstTenth, 100) << "in the first 100 ms";
  EXPECT_LE(errors.Later, 50) << "after the first 100 ms, away from the switches";
  EXPECT_LE(errors.LastAbove50, 5 * kMillisecond) << "beyond 50 ns this long after a switch";
}

INSTANTIATE_TEST_SUITE_P(
    Stops, ClockKeeperStoppedReplay,
    ::testing::Values(Scheduler{"Quota20Percent", 20 * kMillisecond, 0, true},
                      Scheduler{"Quota20PercentMeasuredStart", 20 * kMillisecond, 0, false},
                      Scheduler{"StoppedAtRandom", 0, 5000, true},
                      Scheduler{"StoppedAtRandomMeasuredStart", 0, 5000, false}),
    [](const ::testing::TestParamInfo<Scheduler>& row) { return row.param.Name; });

}  // namespace
