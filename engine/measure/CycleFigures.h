#pragma once
// A core's clock from two readings of its cycle counts, each taken between two reads of the
// time-stamp counter: the effective clock, the busy clock and the busy share, each with a bound on
// its error from the width of those reads and the counts' resolution.

#include <cstdint>

#include "tscrate/CoreClocks.h"

namespace engine {

// One CPU's counts, read between two reads of the counter. The counts are APERF and MPERF, or
// the PMU's cycles with perf's times (Reference unused).
struct CountSnapshot {
  std::uint64_t CounterBefore = 0;
  std::uint64_t CounterAfter = 0;
  std::uint64_t Actual = 0;     // APERF, or the PMU's cycles
  std::uint64_t Reference = 0;  // MPERF
  std::uint64_t EnabledNanoseconds = 0;
  std::uint64_t RunningNanoseconds = 0;
};

// The counter's rate, which turns its cycles into seconds and MPERF's ratio into a clock.
struct CounterRate {
  long double Hz = 0;
  long double RelativeUncertainty = 0;
};

// A core runs at most this many times the counter's rate: counts faster than that went wrong (a
// register reset, a count read back from another CPU).
inline constexpr long double kFastestCoreRatio = 8;

// Fills reading's state, figures and interval from APERF and MPERF read at before and at after.
// Every count is taken modulo 2^64, so a register or a perf count that wrapped between the two
// gives its true difference; counts that went back, MPERF faster than the counter, or APERF more
// than kFastestCoreRatio times MPERF make the interval Skipped. No MPERF cycles at all is Idle.
void FiguresFromAperfMperf(const CountSnapshot& before, const CountSnapshot& after,
                           const CounterRate& counter, tscrate::CoreClockReading& reading);

// The same from the PMU's cycles, which give the effective clock alone. A count that ran part of
// the interval (a PMU short of counters) is scaled to the whole and its bound widened by the part
// not counted; one that did not run at all makes the interval Skipped.
void FiguresFromCycles(const CountSnapshot& before, const CountSnapshot& after,
                       const CounterRate& counter, tscrate::CoreClockReading& reading);

}  // namespace engine
