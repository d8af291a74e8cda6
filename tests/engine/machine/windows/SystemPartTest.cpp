#include "engine/machine/RealMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

// The real machine: plausibility only.
TEST(RealMachineOnThisMachine, TheClocksReadAndAgreeWithTheStandardLibrarys) {
  engine::RealMachine host;
  const auto hz = host.PerformanceCounterHz();
  ASSERT_TRUE(hz.Value) << hz.Reason;
  EXPECT_GT(*hz.Value, 0);
  const std::int64_t first = host.ReadClockNanoseconds();
  const std::int64_t monotonic = host.MonotonicNanoseconds();
  EXPECT_LE(first, monotonic);
  EXPECT_GE(host.BoottimeNanoseconds(), host.MonotonicNanoseconds() - 1000000);
  const auto standard = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  // Both are the system clock since 1970; a second apart at most, whatever the load.
  EXPECT_LT(std::llabs(host.RealtimeNanoseconds() - standard), 1000000000LL);
}

TEST(RealMachineOnThisMachine, TheThreadIsHeldOnOneCpuAndGivenBack) {
  engine::RealMachine host;
  const std::vector<int> allowed = host.Affinity();
  const std::vector<int> online = host.OnlineCpus();
  ASSERT_FALSE(allowed.empty());
  for (const int cpu : allowed) {
    EXPECT_TRUE(std::binary_search(online.begin(), online.end(), cpu)) << cpu;
  }
  EXPECT_EQ(host.PresentCpus(), online);
  const int last = allowed.back();
  ASSERT_TRUE(host.SetAffinity({last}));
  EXPECT_EQ(host.Affinity(), std::vector<int>{last});
  EXPECT_EQ(host.CurrentCpu(), last);
  int cpu = -2;
  host.ReadFencedCounterWithCpu(cpu);
  EXPECT_EQ(cpu, last);
  EXPECT_FALSE(host.SetAffinity({}));
  EXPECT_FALSE(host.SetAffinity({100000}));
  ASSERT_TRUE(host.SetAffinity(allowed));
  EXPECT_EQ(host.Affinity(), allowed);
}

TEST(RealMachineOnThisMachine, LinuxsInterfacesSaySoAndNoLinuxFileIsRead) {
  engine::RealMachine host;
  const engine::SystemFacts facts = host.Facts();
  EXPECT_EQ(facts.ReferenceClock, "QueryPerformanceCounter");
  EXPECT_FALSE(facts.ClockSourcesListed);
  EXPECT_FALSE(facts.KernelSources);
  EXPECT_TRUE(facts.SystemFigures);
  EXPECT_EQ(host.Pvclock().Reason, "not on Windows");
  EXPECT_EQ(host.PerfPage().Reason, "not on Windows");
  EXPECT_EQ(host.KernelLog().Reason, "not on Windows");
  EXPECT_EQ(host.TimeAdjustment().Reason, "not on Windows");
  EXPECT_EQ(host.PvclockRecord(), nullptr);
  EXPECT_FALSE(host.ReadFile("/proc/cpuinfo"));
  const auto megahertz = host.ProcessorMegahertz();
  EXPECT_TRUE(megahertz.Value || !megahertz.Reason.empty());
}

}  // namespace
