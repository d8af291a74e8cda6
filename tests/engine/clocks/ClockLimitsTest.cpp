// Every limit of the clocks at its boundary: a value just inside it is taken, one just outside is
// refused (or, for the discipline's, handled the other way). One table, a row a limit; each row
// builds its case around the limit and says which way it went. The limits are the figures the
// docs promise, written here as numbers: a row built from the library's own constant would move
// with it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tscrate/CounterClock.h"
#include "engine/clocks/ClockDiscipline.h"
#include "engine/clocks/ClockSegment.h"
#include "engine/clocks/ClockVerdict.h"
#include "tests/engine/ScriptedHost.h"

namespace {

using testing_support::ScriptedHost;

constexpr double kRateHz = 3.0e9;  // the scripted counter's
// The discipline's interval, which the limits below are not: a re-anchoring's drift over it.
const std::int64_t kIntervalNanoseconds = engine::DisciplineSettings{}.IntervalNanoseconds;

// The verdict on CPUs whose offset bounds are [lower, upper] cycles and a rate measured at
// measuredHz against a kernel's 3 GHz.
bool VerdictTrusts(std::int64_t lower, std::int64_t upper, double measuredHz) {
  engine::ClockEvidence evidence;
  evidence.InvariantCounter = true;
  evidence.ClockSource = "tsc";
  evidence.CounterHz = kRateHz;
  tscrate::OffsetBounds bounds;
  bounds.LowerCycles = lower;
  bounds.UpperCycles = upper;
  evidence.Offsets = std::vector<engine::CpuPairOffset>{{0, 1, bounds}};
  evidence.MeasuredHz = measuredHz;
  evidence.KernelHz = kRateHz;
  return engine::DecideVerdict(evidence).Trusted;
}

// A scripted 3 GHz machine whose every CLOCK_MONOTONIC read first stalls for Stall nanoseconds.
struct StalledClock : ScriptedHost {
  std::int64_t Stall = 0;
  std::int64_t MonotonicNanoseconds() override {
    NowNanoseconds += Stall;
    return ScriptedHost::MonotonicNanoseconds();
  }
};

// A discipline with a fixed interval on the scripted machine, reading the kernel's exact
// conversion (so that a shift of the clock is drift alone, not also a change of its rate) or
// brackets.
struct Line {
  explicit Line(bool kernelClock) : discipline(host, clock, engine::DisciplineSettings{}) {
    host.KernelClockData = kernelClock;
    discipline.UseKernelClock(kernelClock);
    discipline.Start(kRateHz, 0);
  }
  // CLOCK_MONOTONIC moves by shift against the line, the machine waits an interval, and the line
  // is re-anchored; what the line then reads, minus the clock.
  std::int64_t ReanchorAfterShift(std::int64_t shift) {
    host.MonotonicMinusSimulated += shift;
    host.NowNanoseconds += engine::DisciplineSettings{}.IntervalNanoseconds;
    discipline.Reanchor();
    const engine::ClockReading reading = clock.Read([this] { return host.ReadFencedCounter(); });
    return reading.MonotonicNanoseconds - host.ScriptedHost::MonotonicNanoseconds();
  }
  StalledClock host;
  engine::PublishedClock clock;
  engine::ClockDiscipline discipline;
};

// For a drift at the end of one interval, the change the re-anchoring makes to the line's
// nanoseconds per cycle, and the drift it measured over that interval, both relative.
struct Correction {
  double Made;
  double Asked;
};
Correction CorrectionFor(std::int64_t shift) {
  Line line(true);
  line.ReanchorAfterShift(shift);
  return Correction{kRateHz / line.discipline.LineRateHz() - 1,
                    -static_cast<double>(line.discipline.LastDriftNanoseconds()) /
                        static_cast<double>(kIntervalNanoseconds)};
}

// Whether a re-anchoring whose brackets are all this wide measured the drift.
bool DriftMeasuredThroughBracketsOf(std::int64_t widthNanoseconds) {
  Line line(false);
  // A bracket: a counter read (10 ns), the clock read after its stall (10 ns), a counter read.
  line.host.Stall = widthNanoseconds - 2 * line.host.ReadNanoseconds;
  line.ReanchorAfterShift(5000);
  return line.discipline.LastDriftNanoseconds() != 0;
}

// Whether a line anchored at counter 100 and expiring at 1000 is current at this counter value.
bool CurrentAt(std::uint64_t counter) {
  engine::PublishedClock clock;
  clock.Publish([] { return std::uint64_t{100}; },
                [](std::uint64_t anchor) {
                  engine::ClockSegment line;
                  line.AnchorCounter = anchor;
                  line.Multiplier = std::int64_t{1} << engine::kLineShift;
                  line.ExpiresAtCounter = 1000;
                  line.Counting = true;
                  return line;
                });
  return clock.Read([counter] { return counter; }).Current;
}

struct Limit {
  const char* What;
  // The outcome on each side of the limit: true for "taken" (or the discipline's ordinary way).
  std::function<bool()> Inside;
  std::function<bool()> Outside;
};

void PrintTo(const Limit& limit, std::ostream* out) {
  *out << limit.What;
}

// 100 ns at the scripted 3 GHz.
constexpr std::int64_t kOffsetBoundCycles = 300;
// The rate's agreement with the kernel's, the largest correction of a drift, the lag at which
// the line steps, and the widest bracket taken as drift.
constexpr double kRateAgreement = 1000e-6;
constexpr double kLargestCorrection = 500e-6;
constexpr std::int64_t kStepNanoseconds = 1000000;
constexpr std::int64_t kLargestBracketNanoseconds = 20000;

std::vector<Limit> Limits() {
  return {
      {"CPUs' counters certainly apart by more than 100 ns (300 cycles) refuse, from above",
       [] { return VerdictTrusts(kOffsetBoundCycles, 900, kRateHz); },
       [] { return VerdictTrusts(kOffsetBoundCycles + 1, 900, kRateHz); }},
      {"the same from below", [] { return VerdictTrusts(-900, -kOffsetBoundCycles, kRateHz); },
       [] { return VerdictTrusts(-900, -kOffsetBoundCycles - 1, kRateHz); }},
      {"a measured rate more than 1000 ppm from the kernel's refuses",
       [] { return VerdictTrusts(0, 0, kRateHz * (1 + kRateAgreement)); },
       [] { return VerdictTrusts(0, 0, kRateHz * (1 + kRateAgreement * 1.0001)); }},
      {"a clock for a rate below 1 MHz is refused",
       [] { return tscrate::CounterClock::FromRate(1e6).has_value(); },
       [] { return tscrate::CounterClock::FromRate(std::nextafter(1e6, 0.0)).has_value(); }},
      {"a clock for a rate above 1 THz is refused",
       [] { return tscrate::CounterClock::FromRate(1e12).has_value(); },
       [] {
         return tscrate::CounterClock::FromRate(
                    std::nextafter(1e12, std::numeric_limits<double>::infinity()))
             .has_value();
       }},
      // The line's own rounding puts a few nanoseconds between the shift and the drift measured.
      {"a line more than 1 ms behind the clock steps up to it instead of slewing",
       [] { return Line(true).ReanchorAfterShift(kStepNanoseconds - 10) < -kStepNanoseconds / 2; },
       [] { return Line(true).ReanchorAfterShift(kStepNanoseconds + 10) < -kStepNanoseconds / 2; }},
      {"a drift is corrected within one interval up to 500 ppm of the rate, no faster beyond",
       [] {
         const Correction c = CorrectionFor(static_cast<std::int64_t>(
             0.99 * kLargestCorrection * static_cast<double>(kIntervalNanoseconds)));
         return std::fabs(c.Made - c.Asked) < 1e-9;
       },
       [] {
         const Correction c = CorrectionFor(static_cast<std::int64_t>(
             1.01 * kLargestCorrection * static_cast<double>(kIntervalNanoseconds)));
         return std::fabs(c.Made - c.Asked) < 1e-9 || std::fabs(c.Made - kLargestCorrection) > 1e-9;
       }},
      {"a re-anchoring whose tightest bracket is wider than 20 us says nothing of the drift",
       [] { return DriftMeasuredThroughBracketsOf(kLargestBracketNanoseconds); },
       [] { return DriftMeasuredThroughBracketsOf(kLargestBracketNanoseconds + 2); }},
      {"a line is stale from its expiry on", [] { return CurrentAt(999); },
       [] { return CurrentAt(1000); }},
  };
}

class ClockLimits : public testing::TestWithParam<Limit> {};

TEST_P(ClockLimits, JustInsideIsTakenJustOutsideIsNot) {
  EXPECT_TRUE(GetParam().Inside()) << "just inside the limit";
  EXPECT_FALSE(GetParam().Outside()) << "just outside the limit";
}

INSTANTIATE_TEST_SUITE_P(Each, ClockLimits, testing::ValuesIn(Limits()));

}  // namespace
