#include <gtest/gtest.h>

#include <filesystem>

#include "engine/kernel/ClockFiles.h"
#include "engine/machine/linux/SystemHost.h"

namespace {

// The real machine: each of the kernel's interfaces either reads or says why not, and a figure
// read is plausible.
TEST(SystemHostOnThisMachine, EachKernelInterfaceReadsOrSaysWhy) {
  engine::SystemHost host;
  const auto pvclock = host.Pvclock();
  EXPECT_TRUE(pvclock.Value || !pvclock.Reason.empty());
  // kvm-clock's page is mapped for x86-64 processes; another processor's program run by an
  // emulator on such a guest sees the guest's clock source but no page.
  if (host.Counter() == engine::CounterKind::TimeStampCounter &&
      engine::ReadClockSource(host) == "kvm-clock") {
    EXPECT_TRUE(pvclock.Value) << pvclock.Reason;
  }
  const auto perf = host.PerfPage();
  EXPECT_TRUE(perf.Value || !perf.Reason.empty());
  const auto log = host.KernelLog();
  EXPECT_TRUE(log.Value || !log.Reason.empty());
  const auto adjustment = host.TimeAdjustment();
  ASSERT_TRUE(adjustment.Value) << adjustment.Reason;
  EXPECT_GT(adjustment.Value->NominalTickMicroseconds, 0);
}

// Plausibility only: what the real machine's files say is read, whatever it is.
TEST(ReadClockFilesOnThisMachine, ReadsTheRealFiles) {
  engine::SystemHost host;
  const cpufreq::ClockContext context = engine::ReadClockFiles(host, engine::CpuDeclarations{});
  if (std::filesystem::exists("/sys/devices/system/clocksource/clocksource0/current_clocksource")) {
    EXPECT_FALSE(context.ClockSource.empty());
  }
  if (context.KernelFrequencyAvailable) {
    EXPECT_GT(context.KernelFrequencyHz, 1.0e7);
  }
}

}  // namespace
