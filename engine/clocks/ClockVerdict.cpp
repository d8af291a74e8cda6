#include "engine/clocks/ClockVerdict.h"

#include <cmath>
#include <cstdio>

#include "engine/base/Units.h"

namespace engine {

namespace {

tscrate::ClockCheck Check(std::string key, bool passed, std::string detail) {
  tscrate::ClockCheck check;
  check.Key = std::move(key);
  check.Passed = passed;
  check.Detail = std::move(detail);
  return check;
}

tscrate::ClockCheck CounterCheck(const ClockEvidence& evidence) {
  switch (evidence.Counter) {
    case CounterKind::GenericTimer:
      return Check("counter", true, "the generic timer's virtual counter runs at one rate");
    case CounterKind::None:
      return Check("counter", false, "this processor has no counter the library reads");
    case CounterKind::TimeStampCounter:
      break;
  }
  return evidence.InvariantCounter
             ? Check("counter", true, "the processor declares an invariant time-stamp counter")
             : Check("counter", false,
                     "the processor does not declare an invariant time-stamp counter (CPUID "
                     "0x80000007 EDX bit 8)");
}

// Windows names no clock source. Microsoft documents that Windows bases its performance counter on
// the time-stamp counter where the processor declares the counter invariant and Windows could
// synchronize the CPUs' counters at boot (whose offsets are checked here on their own), and on a
// platform timer otherwise.
tscrate::ClockCheck WindowsClockCheck(const ClockEvidence& evidence) {
  return evidence.InvariantCounter
             ? Check("kernel_clock", true,
                     "Windows bases its performance counter on an invariant time-stamp counter")
             : Check("kernel_clock", false,
                     "Windows bases its performance counter on a platform timer where the "
                     "time-stamp counter is not invariant");
}

tscrate::ClockCheck KernelClockCheck(const ClockEvidence& evidence) {
  if (!evidence.ClockSourcesListed) {
    return WindowsClockCheck(evidence);
  }
  const std::string& source = evidence.ClockSource;
  // The kernel's name for the counter this processor's clocks read; any other clock source is
  // another clock, even one that reads another processor's counter (a user-mode emulator runs on
  // its host's kernel).
  const bool genericTimer = evidence.Counter == CounterKind::GenericTimer;
  if (source == (genericTimer ? "arch_sys_counter" : "tsc")) {
    return Check("kernel_clock", true, "the kernel's clock is the counter itself (" + source + ")");
  }
  if (!genericTimer && source == "kvm-clock" && evidence.Pvclock) {
    if ((evidence.Pvclock->Flags & kPvclockTscStableBit) != 0) {
      return Check("kernel_clock", true,
                   "the kernel's clock is kvm-clock, the counter scaled by the hypervisor's page, "
                   "which declares the counter stable across CPUs");
    }
    return Check("kernel_clock", false,
                 "the kernel's clock is kvm-clock, but the hypervisor's page does not declare the "
                 "counter stable across CPUs");
  }
  std::string detail = source.empty()
                           ? std::string("the kernel's clock source cannot be read")
                           : "the kernel's clock (" + source + ") is not computed from the counter";
  if (source == "kvm-clock") {
    detail =
        "the kernel's clock is kvm-clock, but its page cannot be read for the hypervisor's "
        "stable flag";
  }
  if (evidence.UnstableMark) {
    detail += "; the kernel marked the counter unstable: " + *evidence.UnstableMark;
  }
  return Check("kernel_clock", false, detail);
}

tscrate::ClockCheck OffsetCheck(const std::vector<CpuPairOffset>& pairs,
                                const std::vector<std::string>& uncompared, double counterHz) {
  const double boundCycles = kOffsetBoundNanoseconds * counterHz / kNanosecondsPerSecondReal;
  for (const CpuPairOffset& pair : pairs) {
    const tscrate::OffsetBounds& b = pair.Bounds;
    char text[200];
    if (b.LowerCycles > b.UpperCycles) {
      std::snprintf(text, sizeof text,
                    "the counters of CPUs %d and %d moved against each other while compared",
                    pair.First, pair.Second);
      return Check("offsets", false, text);
    }
    if (static_cast<double>(b.LowerCycles) > boundCycles ||
        static_cast<double>(b.UpperCycles) < -boundCycles) {
      std::snprintf(text, sizeof text,
                    "CPU %d's counter is %lld to %lld cycles from CPU %d's, beyond %.0f ns",
                    pair.Second, static_cast<long long>(b.LowerCycles),
                    static_cast<long long>(b.UpperCycles), pair.First, kOffsetBoundNanoseconds);
      return Check("offsets", false, text);
    }
  }
  char text[160];
  std::snprintf(text, sizeof text,
                "%zu pair(s) of CPUs compared: no counter is certainly more than %.0f ns from "
                "another's",
                pairs.size(), kOffsetBoundNanoseconds);
  std::string detail = text;
  for (const std::string& reason : uncompared) {
    detail += "; not compared: " + reason;
  }
  return Check("offsets", true, detail);
}

tscrate::ClockCheck RateCheck(double measuredHz, double kernelHz) {
  const double ppm = (measuredHz - kernelHz) / kernelHz * 1.0e6;
  char text[200];
  std::snprintf(text, sizeof text,
                "the rate measured against CLOCK_MONOTONIC, %.0f Hz, is %+.1f ppm from the "
                "kernel's %.0f Hz (bound %.0f ppm)",
                measuredHz, ppm, kernelHz, kRateAgreementPpm);
  return Check("rate", std::fabs(ppm) <= kRateAgreementPpm, text);
}

// Windows publishes no figure of its own for the counter's rate (its performance counter's
// frequency is a rate it chooses): the rate measured against the performance counter stands
// alone, and the line follows that counter at every re-anchoring.
tscrate::ClockCheck RateWithoutFigure(double measuredHz) {
  char text[200];
  std::snprintf(text, sizeof text,
                "the rate measured against the performance counter is %.0f Hz; Windows gives no "
                "figure of its own to compare it with",
                measuredHz);
  return Check("rate", true, text);
}

}  // namespace

tscrate::ClockVerdict DecideVerdict(const ClockEvidence& evidence) {
  tscrate::ClockVerdict verdict;
  verdict.Checks.push_back(CounterCheck(evidence));
  if (evidence.Counter != CounterKind::None) {
    verdict.Checks.push_back(KernelClockCheck(evidence));
  }
  bool offsetsDone = false;
  if (!evidence.OffsetsCannotRun.empty()) {
    verdict.Checks.push_back(Check(
        "offsets", false, "the CPUs' counters cannot be compared: " + evidence.OffsetsCannotRun));
    offsetsDone = true;
  } else if (evidence.Offsets) {
    verdict.Checks.push_back(
        OffsetCheck(*evidence.Offsets, evidence.UncomparedCpus, evidence.CounterHz));
    offsetsDone = true;
  }
  bool rateDone = false;
  if (evidence.MeasuredHz > 0 && evidence.KernelHz > 0) {
    verdict.Checks.push_back(RateCheck(evidence.MeasuredHz, evidence.KernelHz));
    rateDone = true;
  } else if (evidence.MeasuredHz > 0 && !evidence.ClockSourcesListed) {
    verdict.Checks.push_back(RateWithoutFigure(evidence.MeasuredHz));
    rateDone = true;
  }
  verdict.Trusted = true;
  for (const tscrate::ClockCheck& check : verdict.Checks) {
    verdict.Trusted = verdict.Trusted && check.Passed;
  }
  // A refusal is final at once; a trust only once everything was checked.
  verdict.Complete = !verdict.Trusted || (offsetsDone && rateDone);
  return verdict;
}

}  // namespace engine
