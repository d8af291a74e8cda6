#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/kernel/ClockFiles.h"
#include "engine/kernel/TimeNamespace.h"
#include "engine/machine/RealMachine.h"
#include "engine/measure/CoreClockSampling.h"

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

// Every CPU gets a source, passive or the active estimate, and every source refused on the way is
// said with its reason; what a passive source reads is a plausible clock.
TEST(RealMachineOnThisMachine, EveryCpuHasACoreClockSourceAndEachRefusalIsSaid) {
  engine::RealMachine host;
  tscrate::CoreClockSettings settings;
  settings.CounterHz = 1.0e9;
  engine::CoreClockSampling sampling(host, settings);
  const std::vector<tscrate::CoreClockNotice> notices = sampling.TakeNotices();
  for (const tscrate::CoreClockNotice& notice : notices) {
    EXPECT_FALSE(notice.Cpus.empty()) << notice.Text;
    EXPECT_NE(notice.Text.find(':'), std::string::npos) << notice.Text;
  }
  std::vector<tscrate::CoreClockReading> readings;
  sampling.Sample(readings);
  sampling.Sample(readings);
  ASSERT_EQ(readings.size(), sampling.Cpus().size());
  for (const tscrate::CoreClockReading& reading : readings) {
    EXPECT_NE(reading.Source, tscrate::CoreClockSource::None) << reading.Cpu;
    if (reading.Source == tscrate::CoreClockSource::Active) {
      // Reaching the last source means every one before it was refused, and said so.
      EXPECT_GE(notices.size(), 2U);
    }
    if (reading.Reported) {
      EXPECT_GT(reading.Reported->Hz, 1.0e6) << reading.Cpu;
    }
  }
}

}  // namespace
