#pragma once
// Whether the counter can stand in for the system clock, from what the machine says: the
// processor's declaration, the kernel's clock (and, under KVM, the hypervisor's stable flag), the
// kernel's unstable mark, the CPUs' offsets and the rate measured against the kernel's.

#include <optional>
#include <string>
#include <vector>

#include "tscrate/Clock.h"
#include "tscrate/Cpus.h"
#include "engine/kernel/PvclockPage.h"
#include "engine/machine/Host.h"

namespace engine {

struct CpuPairOffset {
  int First = 0;
  int Second = 0;
  tscrate::OffsetBounds Bounds;
};

struct ClockEvidence {
  // The system's facts the checks depend on: where it lists no clock sources, its one clock is
  // trusted on the processor's declaration and gives no figure of the rate to agree with.
  bool ClockSourcesListed = true;
  CounterKind Counter = CounterKind::TimeStampCounter;
  bool InvariantCounter = false;
  std::string ClockSource;
  std::optional<PvclockScaling> Pvclock;    // when the page could be read
  std::optional<std::string> UnstableMark;  // the log's line, when the kernel marked the counter
  // The CPUs compared (each with the first allowed CPU); checked when set.
  std::optional<std::vector<CpuPairOffset>> Offsets;
  // Why each CPU that could not be compared was not (it went offline, the thread was moved).
  std::vector<std::string> UncomparedCpus;
  // Why no CPUs can be compared at all, when no thread can start for it ("cannot start a
  // thread: ..."): set, the offsets check fails with it, since the counters' agreement across
  // CPUs is then unknown.
  std::string OffsetsCannotRun;
  double CounterHz = 0;  // the counter's rate, to turn the bound into cycles
  // The rate measured against CLOCK_MONOTONIC and the kernel's own figure; compared when both are
  // above zero.
  double MeasuredHz = 0;
  double KernelHz = 0;
};

// CPUs' counters further apart than this, with certainty, refuse the counter.
inline constexpr double kOffsetBoundNanoseconds = 100;
// A measured rate further than this from the kernel's refuses the counter: NTP slews the system
// clock by 500 ppm at most, so a larger difference is the counter's own.
inline constexpr double kRateAgreementPpm = 1000;

// The checks run so far and their outcome; Complete when the offsets and the rate were checked.
tscrate::ClockVerdict DecideVerdict(const ClockEvidence& evidence);

}  // namespace engine
