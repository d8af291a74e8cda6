#include "engine/measure/RateMeasurement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/CheckedMath.h"
#include "engine/base/MeasureFailure.h"
#include "engine/base/Units.h"
#include "engine/kernel/CpuList.h"
#include "engine/machine/Bracket.h"
#include "engine/machine/PinnedThread.h"
#include "engine/measure/StreamingLineFit.h"

namespace engine {

namespace {

// Three samples are the fewest that leave a line any scatter to judge it by.
constexpr std::int64_t kMinimumSamples = 3;

// Takes brackets back to back and checks every reading as it comes, so that a failure a caller
// can act on ends the measurement at once with its reason, where the fit would only see a bad
// line: a counter read on a CPU other than the one the thread is held on, a counter or clock that
// steps back (the thread is held on one CPU, so its counter cannot), and a clock that has stopped.
class BracketSource {
 public:
  // heldCpu: the CPU the thread is held on, or -1 when it runs unpinned.
  BracketSource(Host& host, int heldCpu) : host_(host), heldCpu_(heldCpu) {
    if (heldCpu >= 0) {
      cpusSeen_.push_back(heldCpu);
    }
  }

  // The closing read says on which CPU the bracket was taken: a thread moved off its CPU shows
  // in the first bracket that ends after the move. One such read a bracket costs less than two.
  // The readings are checked in the order they were taken.
  CounterBracket Take() {
    const CounterBracket b = TakeBracket(host_, &Host::ReadClockNanoseconds, ClosingRead::WithCpu);
    Counter(b.Before, -1);
    CheckClock(b.Clock);
    Counter(b.After, b.Cpu);
    return b;
  }

  // The CPUs whose counters were read, ascending.
  const std::vector<int>& CpusSeen() const { return cpusSeen_; }

  // A clock read outside a bracket, checked like the rest.
  std::int64_t Clock() { return CheckClock(host_.ReadClockNanoseconds()); }

 private:
  std::int64_t CheckClock(std::int64_t clock) {
    if (clock < lastClock_) {
      throw MeasureFailure(tscrate::MeasureError::ClockWentBackwards);
    }
    if (clock != lastClock_) {
      lastClock_ = clock;
      repeats_ = 0;
    } else if (++repeats_ >= kStoppedClockBrackets) {
      throw MeasureFailure(tscrate::MeasureError::ClockStopped,
                           ClockStoppedSentence(host_.Facts().ReferenceClock));
    }
    return clock;
  }

  // A counter reading, taken on cpu (-1: not known).
  std::uint64_t Counter(std::uint64_t counter, int cpu) {
    // Before the step back is checked: a thread moved to another CPU may see that CPU's counter
    // behind, and the move is the reason.
    if (cpu >= 0 && cpu != lastCpu_) {
      Ran(cpu);
    }
    // Compared as a signed step, so that a counter wrapping past 2^64 during the wait is a step
    // forward.
    if (hasCounter_ && static_cast<std::int64_t>(counter - lastCounter_) < 0) {
      // A read that does not say its CPU may be the first on another CPU, whose counter is behind:
      // a read that does say tells the move from a counter that really stepped back.
      if (cpu < 0) {
        int now = -1;
        host_.ReadFencedCounterWithCpu(now);
        if (now >= 0 && now != lastCpu_) {
          Ran(now);
        }
      }
      throw MeasureFailure(tscrate::MeasureError::ClockWentBackwards);
    }
    lastCounter_ = counter;
    hasCounter_ = true;
    return counter;
  }

  // A counter read on cpu, which differs from the last read's.
  void Ran(int cpu) {
    lastCpu_ = cpu;
    if (std::binary_search(cpusSeen_.begin(), cpusSeen_.end(), cpu)) {
      return;
    }
    cpusSeen_.insert(std::lower_bound(cpusSeen_.begin(), cpusSeen_.end(), cpu), cpu);
    if (heldCpu_ >= 0) {
      throw MeasureFailure(tscrate::MeasureError::ThreadMoved,
                           "the thread ran on " + NameCpus(cpusSeen_) + " during the wait");
    }
  }

  Host& host_;
  int heldCpu_;
  int lastCpu_ = -1;
  std::vector<int> cpusSeen_;
  std::int64_t lastClock_ = std::numeric_limits<std::int64_t>::min();
  std::int64_t repeats_ = 0;
  std::uint64_t lastCounter_ = 0;
  bool hasCounter_ = false;
};

// Gates the brackets and feeds the kept ones to the fit: the clock reading against the counter
// at the bracket's middle, both from the first bracket of the wait. The middle is kept doubled
// (the sum of the two counter reads), so it stays a whole number of half cycles.
class SampleGate {
 public:
  SampleGate(const CounterBracket& origin, std::int64_t waitNanoseconds, long double gateCycles)
      : origin_(origin), gateCycles_(gateCycles), fit_(waitNanoseconds) {}

  void Offer(const CounterBracket& b) {
    const std::uint64_t width = b.Width();
    narrowest_ = std::min(narrowest_, width);
    if (static_cast<long double>(width) > gateCycles_) {
      ++rejected_;
      return;
    }
    // Signed, so that a counter that stepped back (possible only on a thread that could not be
    // pinned) gives a wrong sample rather than one 2^64 cycles away.
    const auto before = static_cast<std::int64_t>(b.Before - origin_.Before);
    const auto after = static_cast<std::int64_t>(b.After - origin_.Before);
    fit_.Add(b.Clock - origin_.Clock,
             static_cast<WideInteger>(before) + static_cast<WideInteger>(after));
  }

  std::int64_t Rejected() const { return rejected_; }
  std::uint64_t Narrowest() const { return narrowest_; }
  const StreamingLineFit& Fit() const { return fit_; }

 private:
  CounterBracket origin_;
  long double gateCycles_;
  StreamingLineFit fit_;
  std::int64_t rejected_ = 0;
  std::uint64_t narrowest_ = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace

std::string ClockStoppedSentence(const std::string& clock) {
  return "The clock " + clock + " does not advance";
}

MeasuredRate MeasureRate(Host& host, long double waitSeconds, bool allowUnpinned) {
  if (!(waitSeconds > 0) || waitSeconds > kLongestPreciseWaitSeconds) {
    throw MeasureFailure(tscrate::MeasureError::InvalidWait,
                         "The wait of a precise measurement must lie above 0 and at most " +
                             std::to_string(static_cast<long long>(kLongestPreciseWaitSeconds)) +
                             " seconds");
  }
  const std::int64_t waitNanoseconds =
      std::max<std::int64_t>(1, std::llround(waitSeconds * kNanosecondsPerSecond));

  const PinnedThread pinned(host);
  if (pinned.Cpu() < 0 && !allowUnpinned) {
    throw MeasureFailure(tscrate::MeasureError::CannotPin);
  }
  BracketSource source(host, pinned.Cpu());
  // The first clock read after other work (the pinning system call) runs on cold code and data
  // and takes several times as long; it is thrown away so that the brackets time warm reads.
  source.Clock();

  // The first pass: its narrowest bracket shows how narrow a bracket on this machine can be.
  std::array<CounterBracket, kFirstPassBrackets> firstPass;
  firstPass[0] = source.Take();
  const CounterBracket origin = firstPass[0];
  const auto ended = [&](const CounterBracket& b) {
    return b.Clock - origin.Clock >= waitNanoseconds;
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
    const CounterBracket b = source.Take();
    gate.Offer(b);
    done = ended(b);
  }

  MeasuredRate result;
  result.PinnedCpu = pinned.Cpu();
  result.CpusSeen = source.CpusSeen();
  result.SamplesUsed = gate.Fit().Count();
  result.SamplesRejected = gate.Rejected();
  result.NarrowestBracketCycles = static_cast<long double>(gate.Narrowest());
  result.GateCycles = gateCycles;
  // A busy machine shows as brackets skipped by the gate, or as whole parts of the wait in which
  // the thread did not run at all.
  if (result.SamplesUsed < kMinimumSamples || gate.Fit().BlocksHeld() < kMinimumFitBlocks) {
    throw MeasureFailure(
        tscrate::MeasureError::TooBusy,
        "Too many disturbed samples: " + std::to_string(result.SamplesRejected) + " of " +
            std::to_string(result.SamplesRejected + result.SamplesUsed) +
            " were left out, and the rest fall in " + std::to_string(gate.Fit().BlocksHeld()) +
            " of the " + std::to_string(kFitBlocks) +
            " equal parts of the wait; the machine is too busy to measure precisely");
  }
  const FittedLine line = gate.Fit().Fit();
  // The fit counts the counter in half cycles, so cycles per nanosecond are half its slope.
  result.FrequencyHz = Checked(line.Slope * 0.5L * kNanosecondsPerSecond);
  result.UncertaintyHz = Checked(line.StandardError * 0.5L * kNanosecondsPerSecond);
  return result;
}

}  // namespace engine
