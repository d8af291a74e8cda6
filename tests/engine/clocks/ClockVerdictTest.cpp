// The verdict on the counter as a stand-in for the system clock, case by case: what the machine
// says, and whether the clocks trust the counter and why not.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/clocks/ClockVerdict.h"

namespace {

using engine::ClockEvidence;

ClockEvidence Guest(std::uint8_t flags) {
  ClockEvidence evidence;
  evidence.InvariantCounter = true;
  evidence.ClockSource = "kvm-clock";
  evidence.Pvclock = engine::PvclockScaling{2147483648u, 1, flags};
  evidence.CounterHz = 3.0e9;
  return evidence;
}

ClockEvidence TscHost() {
  ClockEvidence evidence;
  evidence.InvariantCounter = true;
  evidence.ClockSource = "tsc";
  evidence.CounterHz = 3.0e9;
  return evidence;
}

ClockEvidence Checked(ClockEvidence evidence, std::int64_t lower, std::int64_t upper,
                      double measuredHz) {
  tscrate::OffsetBounds bounds;
  bounds.LowerCycles = lower;
  bounds.UpperCycles = upper;
  evidence.Offsets = std::vector<engine::CpuPairOffset>{{0, 1, bounds}};
  evidence.MeasuredHz = measuredHz;
  evidence.KernelHz = 3.0e9;
  return evidence;
}

ClockEvidence Without(ClockEvidence evidence, bool invariant) {
  evidence.InvariantCounter = invariant;
  return evidence;
}

ClockEvidence MarkedHpet() {
  ClockEvidence evidence = TscHost();
  evidence.ClockSource = "hpet";
  evidence.UnstableMark = "clocksource: Marking TSC unstable due to clocksource watchdog";
  return evidence;
}

// aarch64's generic timer under a kernel whose clock source is source; under a user-mode emulator
// the kernel is the host's, and its clock another processor's counter.
ClockEvidence GenericTimer(const char* source) {
  ClockEvidence evidence;
  evidence.Counter = engine::CounterKind::GenericTimer;
  evidence.ClockSource = source;
  evidence.CounterHz = 1.0e9;
  return evidence;
}

ClockEvidence TscUnder(const char* source) {
  ClockEvidence evidence = TscHost();
  evidence.ClockSource = source;
  return evidence;
}

// Windows: no clock source, no figure for the counter's rate.
ClockEvidence Windows(bool invariant) {
  ClockEvidence evidence;
  evidence.ClockSourcesListed = false;
  evidence.InvariantCounter = invariant;
  evidence.CounterHz = 3.0e9;
  return evidence;
}

ClockEvidence WindowsChecked(std::int64_t lower, std::int64_t upper) {
  ClockEvidence evidence = Checked(Windows(true), lower, upper, 3.0e9 * (1 + 2000e-6));
  evidence.KernelHz = 0;
  return evidence;
}

// A machine where no thread could start for the CPUs' comparison.
ClockEvidence NoThread() {
  ClockEvidence evidence = TscHost();
  evidence.OffsetsCannotRun = "cannot start a thread: Resource temporarily unavailable";
  return evidence;
}

ClockEvidence NoCounter() {
  ClockEvidence evidence;
  evidence.Counter = engine::CounterKind::None;
  return evidence;
}

struct VerdictCase {
  const char* Name;
  ClockEvidence Evidence;
  bool Trusted;
  bool Complete;
  const char* FailedCheck;  // the check that refuses, with a word its detail holds
  const char* DetailHolds;
};

void PrintTo(const VerdictCase& row, std::ostream* out) {
  *out << row.Name;
}

class Verdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(Verdict, TrustsOrRefusesWithReason) {
  const VerdictCase& row = GetParam();
  const tscrate::ClockVerdict verdict = engine::DecideVerdict(row.Evidence);
  EXPECT_EQ(verdict.Trusted, row.Trusted);
  EXPECT_EQ(verdict.Complete, row.Complete);
  int failed = 0;
  for (const tscrate::ClockCheck& check : verdict.Checks) {
    if (!check.Passed) {
      ++failed;
      EXPECT_EQ(check.Key, row.FailedCheck);
      EXPECT_NE(check.Detail.find(row.DetailHolds), std::string::npos) << check.Detail;
    }
  }
  EXPECT_EQ(failed, row.Trusted ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Verdict,
    testing::Values(
        VerdictCase{"TscClockSource", TscHost(), true, false, "", ""},
        VerdictCase{"KvmClockStableFlag", Guest(engine::kPvclockTscStableBit), true, false, "", ""},
        VerdictCase{"KvmClockNoStableFlag", Guest(0), false, true, "kernel_clock",
                    "does not declare"},
        VerdictCase{"NoInvariantCounter", Without(TscHost(), false), false, true, "counter",
                    "invariant"},
        VerdictCase{"HpetAfterUnstableMark", MarkedHpet(), false, true, "kernel_clock",
                    "Marking TSC unstable"},
        VerdictCase{"NoCounterToRead", NoCounter(), false, true, "counter", "no counter"},
        VerdictCase{"GenericTimerArchCounter", GenericTimer("arch_sys_counter"), true, false, "",
                    ""},
        VerdictCase{"GenericTimerUnderHostTsc", GenericTimer("tsc"), false, true, "kernel_clock",
                    "(tsc) is not computed from the counter"},
        VerdictCase{"TscUnderArchCounter", TscUnder("arch_sys_counter"), false, true,
                    "kernel_clock", "not computed from the counter"},
        VerdictCase{"AllChecked", Checked(TscHost(), -300, 300, 3.0e9 * (1 + 400e-6)), true, true,
                    "", ""},
        // 100 ns at 3 GHz is 300 cycles: an offset certainly beyond it refuses.
        VerdictCase{"OffsetBeyondBound", Checked(TscHost(), 301, 900, 3.0e9), false, true,
                    "offsets", "beyond"},
        VerdictCase{"OffsetBelowMinusBound", Checked(TscHost(), -900, -301, 3.0e9), false, true,
                    "offsets", "beyond"},
        VerdictCase{"OffsetBoundsCross", Checked(TscHost(), 50, -50, 3.0e9), false, true, "offsets",
                    "moved against"},
        VerdictCase{"WindowsInvariantCounter", Windows(true), true, false, "", ""},
        // Windows gives no figure: the measured rate alone completes the checks.
        VerdictCase{"WindowsAllChecked", WindowsChecked(-300, 300), true, true, "", ""},
        VerdictCase{"WindowsOffsetBeyondBound", WindowsChecked(301, 900), false, true, "offsets",
                    "beyond"},
        // The counters' agreement is unknown: refused, and the cause said.
        VerdictCase{"NoThreadToCompareCpus", NoThread(), false, true, "offsets",
                    "the CPUs' counters cannot be compared: cannot start a thread: Resource "
                    "temporarily unavailable"},
        VerdictCase{"RateDisagrees", Checked(TscHost(), 0, 0, 3.0e9 * (1 - 1100e-6)), false, true,
                    "rate", "ppm"}),
    [](const auto& row) { return std::string(row.param.Name); });

}  // namespace
