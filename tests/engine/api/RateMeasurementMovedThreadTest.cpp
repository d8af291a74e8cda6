// A thread that ran on another CPU than the one it was held on: the kernel moved it (its affinity
// was changed from outside, or its CPU went offline). Its readings mix two CPUs' counters, so the
// measurement fails with ThreadMoved; a thread that could never be held says where it ran.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "cpufreq/CpuFrequency.h"
#include "engine/base/MeasureFailure.h"
#include "engine/machine/CounterOffset.h"
#include "engine/kernel/CpuList.h"
#include "tests/engine/MachineUnderTest.h"
#include "tests/engine/ScriptedHost.h"

namespace {

using cpufreq::MeasureError;
using namespace std::chrono_literals;
using testing_support::ScriptedHost;

// A host whose counters stand apart: every CPU but the one the thread is held on reads this far
// behind, so that a moved thread sees its counter step back at the first read after the move,
// the opening read of a bracket, which does not say its CPU.
struct ApartCounters : ScriptedHost {
  std::uint64_t BehindCycles = 0;
  std::uint64_t ReadFencedCounter() override {
    const std::uint64_t reading = ScriptedHost::ReadFencedCounter();
    return Pinned && RunningCpu() != CpuToPin ? reading - BehindCycles : reading;
  }
};

struct MoveCase {
  const char* What;
  int On;  // MeasureRateOn this CPU; -1: MeasureRate where the thread runs (CPU 1)
  bool AllowUnpinned;
  int FromBracket;
  int To;
  std::uint64_t BehindCycles;
  const char* Detail;
};

void PrintTo(const MoveCase& c, std::ostream* out) {
  *out << c.What;
}

class HeldThreadMoved : public ::testing::TestWithParam<MoveCase> {};

TEST_P(HeldThreadMoved, FailsNamingTheCpusAndGivesTheThreadBack) {
  const MoveCase& c = GetParam();
  ApartCounters host;
  host.BehindCycles = c.BehindCycles;
  const int held = c.On >= 0 ? c.On : host.CpuToPin;
  host.Migrations = {{held, c.FromBracket, c.To}};
  cpufreq::MeasureSettings settings;
  settings.AllowUnpinned = c.AllowUnpinned;
  const cpufreq::RateResult result =
      c.On >= 0 ? testing_support::On(host, [&] { return cpufreq::MeasureRateOn(c.On, 1ms); })
                : testing_support::On(host, [&] { return cpufreq::MeasureRate(1ms, settings); });
  EXPECT_EQ(result.Error, MeasureError::ThreadMoved) << cpufreq::Describe(result.Error);
  EXPECT_EQ(result.Detail, c.Detail);
  EXPECT_FALSE(host.Pinned);
  EXPECT_GE(host.RestoreCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, HeldThreadMoved,
    ::testing::Values(MoveCase{"moved in the middle of the wait", -1, false, 20000, 0, 0,
                               "the thread ran on CPUs 0 and 1 during the wait"},
                      MoveCase{"moved although unpinned running is allowed", -1, true, 20000, 0, 0,
                               "the thread ran on CPUs 0 and 1 during the wait"},
                      MoveCase{"moved before the first bracket", -1, false, 0, 3, 0,
                               "the thread ran on CPUs 1 and 3 during the wait"},
                      MoveCase{"moved within the first pass", -1, false, 101, 0, 0,
                               "the thread ran on CPUs 0 and 1 during the wait"},
                      MoveCase{"moved to a CPU whose counter is behind", -1, false, 20000, 0,
                               1000000, "the thread ran on CPUs 0 and 1 during the wait"},
                      MoveCase{"moved off the CPU it was sent to", 3, false, 5000, 0, 0,
                               "the thread ran on CPUs 0 and 3 during the wait"}));

TEST(HeldThreadMoved, ReadsOnAnUnknownCpuAreNoMove) {
  ScriptedHost host;
  host.Migrations = {{1, 100, -1}};
  const cpufreq::RateResult result =
      testing_support::On(host, [&] { return cpufreq::MeasureRate(1ms, {}); });
  ASSERT_TRUE(result) << result.Detail;
  EXPECT_EQ(result.Value.Cpu, 1);
  EXPECT_EQ(result.Value.CpusSeen, std::vector<int>{1});
}

TEST(UnpinnedThread, SaysWhichCpusItRanOn) {
  struct Row {
    std::vector<ScriptedHost::Migration> Migrations;
    std::vector<int> Seen;
  };
  const Row rows[] = {
      {{}, {}},  // the system never said
      {{{-1, 0, 2}}, {2}},
      {{{-1, 0, 3}, {-1, 9000, 0}, {-1, 20000, 3}}, {0, 3}},
  };
  for (const Row& row : rows) {
    ScriptedHost host;
    host.CpuToPin = -1;
    host.Migrations = row.Migrations;
    cpufreq::MeasureSettings settings;
    settings.AllowUnpinned = true;
    const cpufreq::RateResult result =
        testing_support::On(host, [&] { return cpufreq::MeasureRate(1ms, settings); });
    ASSERT_TRUE(result) << result.Detail;
    EXPECT_EQ(result.Value.Cpu, -1);
    EXPECT_EQ(result.Value.CpusSeen, row.Seen);
  }
}

}  // namespace
