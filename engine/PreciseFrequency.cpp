#include "engine/PreciseFrequency.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "engine/Errors.h"
#include "engine/FloatChecks.h"
#include "engine/PinnedThread.h"
#include "engine/StreamingLineFit.h"

namespace engine {

namespace {

// Three samples are the fewest that leave a line any scatter to judge it by.
constexpr std::int64_t kMinimumSamples = 3;
constexpr long double kNanosecondsPerSecond = 1.0e9L;

// One moment seen by both clocks: the clock read and the counter reads just before and after.
struct Bracket {
  std::uint64_t counterBefore = 0;
  std::uint64_t counterAfter = 0;
  std::int64_t clockNanoseconds = 0;
  std::uint64_t Width() const { return counterAfter - counterBefore; }
};

// Takes brackets back to back and notices a clock that has stopped.
class BracketSource {
 public:
  explicit BracketSource(engine::PreciseCounters& counters) : counters_(counters) {}

  Bracket Take() {
    Bracket b;
    b.counterBefore = counters_.ReadFencedCounter();
    b.clockNanoseconds = counters_.ReadClockNanoseconds();
    b.counterAfter = counters_.ReadFencedCounter();
    if (b.clockNanoseconds != lastClock_) {
      lastClock_ = b.clockNanoseconds;
      repeats_ = 0;
    } else if (++repeats_ >= kStoppedClockBrackets) {
      throw engine::Error("The clock CLOCK_MONOTONIC_RAW does not advance");
    }
    return b;
  }

 private:
  engine::PreciseCounters& counters_;
  std::int64_t lastClock_ = std::numeric_limits<std::int64_t>::min();
  std::int64_t repeats_ = 0;
};

// Gates the brackets and feeds the kept ones to the fit: the clock reading against the counter
// at the bracket's middle, both from the first bracket of the wait. The middle is kept doubled
// (the sum of the two counter reads), so it stays a whole number of half cycles.
class SampleGate {
 public:
  SampleGate(const Bracket& origin, std::int64_t waitNanoseconds, long double gateCycles)
      : origin_(origin), gateCycles_(gateCycles), fit_(waitNanoseconds) {}

  void Offer(const Bracket& b) {
    const std::uint64_t width = b.Width();
    narrowest_ = std::min(narrowest_, width);
    if (static_cast<long double>(width) > gateCycles_) {
      ++rejected_;
      return;
    }
    // Signed, so that a counter that stepped back (possible only on a thread that could not be
    // pinned) gives a wrong sample rather than one 2^64 cycles away.
    const auto before = static_cast<std::int64_t>(b.counterBefore - origin_.counterBefore);
    const auto after = static_cast<std::int64_t>(b.counterAfter - origin_.counterBefore);
    fit_.Add(b.clockNanoseconds - origin_.clockNanoseconds,
             static_cast<WideInteger>(before) + static_cast<WideInteger>(after));
  }

  std::int64_t Rejected() const { return rejected_; }
  std::uint64_t Narrowest() const { return narrowest_; }
  const StreamingLineFit& Fit() const { return fit_; }

 private:
  Bracket origin_;
  long double gateCycles_;
  StreamingLineFit fit_;
  std::int64_t rejected_ = 0;
  std::uint64_t narrowest_ = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace

PreciseResult MeasurePreciseFrequency(engine::PreciseCounters& counters,
                                      long double waitSeconds) {
  if (!(waitSeconds > 0) || waitSeconds > kLongestPreciseWaitSeconds) {
    throw engine::Error("The wait of a precise measurement must lie above 0 and at most " +
                          std::to_string(static_cast<long long>(kLongestPreciseWaitSeconds)) +
                          " seconds");
  }
  const std::int64_t waitNanoseconds =
      std::max<std::int64_t>(1, std::llround(waitSeconds * kNanosecondsPerSecond));

  PinnedThread pinned(counters);
  BracketSource source(counters);
  // The first clock read after other work (the pinning system call) runs on cold code and data
  // and takes several times as long; it is thrown away so that the brackets time warm reads.
  counters.ReadClockNanoseconds();

  // The first pass: its narrowest bracket shows how narrow a bracket on this machine can be.
  std::array<Bracket, kFirstPassBrackets> firstPass;
  firstPass[0] = source.Take();
  const Bracket origin = firstPass[0];
  const auto ended = [&](const Bracket& b) {
    return b.clockNanoseconds - origin.clockNanoseconds >= waitNanoseconds;
  };
  std::size_t taken = 1;
  bool done = false;
  while (!done && taken < firstPass.size()) {
    firstPass[taken] = source.Take();
    done = ended(firstPass[taken]);
    ++taken;
  }
  std::uint64_t narrowestFirst = std::numeric_limits<std::uint64_t>::max();
  for (std::size_t i = 0; i < taken; ++i) {
    narrowestFirst = std::min(narrowestFirst, firstPass[i].Width());
  }
  const long double gateCycles = static_cast<long double>(narrowestFirst) * kGateWidthFactor;

  SampleGate gate(origin, waitNanoseconds, gateCycles);
  for (std::size_t i = 0; i < taken; ++i) {
    gate.Offer(firstPass[i]);
  }
  while (!done) {
    const Bracket b = source.Take();
    gate.Offer(b);
    done = ended(b);
  }

  PreciseResult result;
  result.PinnedCpu = pinned.Cpu();
  result.SamplesUsed = gate.Fit().Count();
  result.SamplesRejected = gate.Rejected();
  result.NarrowestBracketCycles = static_cast<long double>(gate.Narrowest());
  result.GateCycles = gateCycles;
  // A busy machine shows as brackets skipped by the gate, or as whole parts of the wait in which
  // the thread did not run at all.
  if (result.SamplesUsed < kMinimumSamples || gate.Fit().BlocksHeld() < kMinimumFitBlocks) {
    throw engine::Error("Too many disturbed samples: " + std::to_string(result.SamplesRejected) +
                          " of " + std::to_string(result.SamplesRejected + result.SamplesUsed) +
                          " were left out, and the rest fall in " +
                          std::to_string(gate.Fit().BlocksHeld()) + " of the " +
                          std::to_string(kFitBlocks) +
                          " equal parts of the wait; the machine is too busy to measure precisely");
  }
  const FittedLine line = gate.Fit().Fit();
  // The fit counts the counter in half cycles, so cycles per nanosecond are half its slope.
  result.FrequencyHz = engine::Checked(line.Slope * 0.5L * kNanosecondsPerSecond);
  result.UncertaintyHz = engine::Checked(line.StandardError * 0.5L * kNanosecondsPerSecond);
  return result;
}

}  // namespace engine
