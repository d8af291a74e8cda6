#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/kernel/ClockFiles.h"
#include "engine/kernel/TimeNamespace.h"
#include "engine/machine/RealMachine.h"

namespace {

// The real machine: each of the kernel's interfaces either reads or says why not, and a figure
// read is plausible.
TEST(RealMachineOnThisMachine, EachKernelInterfaceReadsOrSaysWhy) {
  engine::RealMachine host;
  const auto pvclock = host.Pvclock();
  EXPECT_TRUE(pvclock.Value || !pvclock.Reason.empty());
  // kvm-clock's page is mapped for x86-64 processes; another processor's program run by an
  // emulator on such a guest sees the guest's clock source but no page.
  if (host.Counter() == engine::CounterKind::TimeStampCounter &&
      engine::ReadClockSource(host) == "kvm-clock") {
    EXPECT_TRUE(pvclock.Value) << pvclock.Reason;
  }
  // The kernel's clock data converts the time-stamp counter exactly when its clock source is
  // computed from the counter: the counter itself (tsc), or kvm-clock through the hypervisor's
  // record; never another (hpet, acpi_pm).
  const auto kernel = host.KernelClock();
  EXPECT_TRUE(kernel.Value || !kernel.Reason.empty());
  if (host.Counter() == engine::CounterKind::TimeStampCounter) {
    const std::string source = engine::ReadClockSource(host);
    const bool fromCounter = source == "tsc" || (source == "kvm-clock" && pvclock.Value);
    EXPECT_EQ(kernel.Value.has_value(), fromCounter) << source << ": " << kernel.Reason;
    if (kernel.Value) {
      EXPECT_NE(host.KernelClockModeWord(), nullptr);
      EXPECT_GT(kernel.Value->RateHz, 1.0e8);
      EXPECT_NEAR(static_cast<double>(kernel.Value->MonotonicNanoseconds),
                  static_cast<double>(host.MonotonicNanoseconds()), 1.0e6);
    }
  }
  // Wherever the kernel has time namespaces their offset reads, 0 outside one: inside one (the
  // suite run under `unshare --time --monotonic 86400`) the kernel's line above agrees with the
  // namespace's clock only through it.
  if (std::filesystem::exists(engine::kTimeNamespaceOffsetsPath)) {
    const auto offset = engine::ReadMonotonicOffset(host);
    EXPECT_TRUE(offset.Value) << offset.Reason;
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
  engine::RealMachine host;
  const tscrate::ClockContext context = engine::ReadClockFiles(host);
  if (std::filesystem::exists(engine::kClockSourcePath)) {
    EXPECT_FALSE(context.ClockSource.empty());
  }
  if (context.KernelFrequencyAvailable) {
    EXPECT_GT(context.KernelFrequencyHz, 1.0e7);
  }
}

}  // namespace
