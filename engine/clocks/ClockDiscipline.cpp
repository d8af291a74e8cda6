#include "engine/clocks/ClockDiscipline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/Units.h"
#include "engine/machine/Bracket.h"

namespace engine {

namespace {

__extension__ typedef unsigned __int128 Wide;
__extension__ typedef __int128 SignedWide;

constexpr int kFractionBits = 64;

// A change of the watched scaling smaller than this is the hypervisor rewriting the same figure.
constexpr double kScalingChange = 1e-7;

// The published multiplier of a 64.64 rate, rounded to nearest.
std::int64_t MultiplierOf(Wide nanosecondsPerCycle) {
  constexpr int kDrop = kFractionBits - kLineShift;
  return static_cast<std::int64_t>((nanosecondsPerCycle + (Wide{1} << (kDrop - 1))) >> kDrop);
}

Wide RateOfMultiplier(std::int64_t multiplier) {
  return static_cast<Wide>(multiplier) << (kFractionBits - kLineShift);
}

std::uint32_t WordNow(const std::uint32_t* word) {
  return word == nullptr ? 0 : __atomic_load_n(word, __ATOMIC_RELAXED);
}

// The highest reading a reader can have taken of line before counter: its value there, or where it
// expired if that came first; for a line that stopped counting, the floor it left.
std::int64_t HighestRead(const ClockSegment& line, std::uint64_t counter) {
  if (!line.Counting) {
    return line.AnchorNanoseconds;
  }
  return LineNanoseconds(line, std::min(counter, line.ExpiresAtCounter));
}

// A line that went stale was read no further than where it did, and its rate beyond says
// nothing: the process may have been kept from running (a CPU quota, SIGSTOP), and its correction,
// carried on as long, would put the next line drawn on from it as far off the clock. So from there
// on it is taken at the clock's own rate.
ClockSegment StaleFrom(const ClockSegment& line, Wide clockRate) {
  ClockSegment from = line;
  from.AnchorCounter = line.ExpiresAtCounter;
  from.AnchorNanoseconds = LineNanoseconds(line, line.ExpiresAtCounter);
  from.Multiplier = MultiplierOf(clockRate);
  from.ExpiresAtCounter = ~std::uint64_t{0};
  return from;
}

}  // namespace

Wide NanosecondsPerCycle(double rateHz) {
  const long double perCycle = static_cast<long double>(kNanosecondsPerSecond) / rateHz;
  return static_cast<Wide>(std::ldexp(perCycle, kFractionBits));
}

double RateHzOf(Wide nanosecondsPerCycle) {
  return nanosecondsPerCycle == 0
             ? 0.0
             : static_cast<double>(
                   static_cast<long double>(kNanosecondsPerSecond) /
                   std::ldexp(static_cast<long double>(nanosecondsPerCycle), -kFractionBits));
}

ClockDiscipline::ClockDiscipline(Host& host, PublishedClock& clock, DisciplineSettings settings)
    : host_(host), clock_(clock), settings_(settings) {}

ClockDiscipline::Reference ClockDiscipline::Bracket() {
  if (useKernelClock_) {
    if (const Readout<KernelClockReading> exact = host_.KernelClock(); exact.Value) {
      return Reference{exact.Value->Counter, exact.Value->MonotonicNanoseconds, 0,
                       static_cast<double>(exact.Value->RateHz)};
    }
  }
  const CounterBracket b = NarrowestBracket(host_, &Host::MonotonicNanoseconds, settings_.Brackets);
  return Reference{b.Middle(), b.Clock, b.Width()};
}

void ClockDiscipline::TrackRealtimeOffset() {
  // Each bracket says: CLOCK_REALTIME - CLOCK_MONOTONIC lies within [real - after, real - before].
  // The kernel keeps that difference fixed until the clock is set, so the brackets of every
  // re-anchoring narrow it down together; one that no longer meets the rest means it was set.
  std::int64_t low = std::numeric_limits<std::int64_t>::min();
  std::int64_t high = std::numeric_limits<std::int64_t>::max();
  for (int attempt = 0; attempt < std::max(1, settings_.Brackets); ++attempt) {
    const std::int64_t before = host_.MonotonicNanoseconds();
    const std::int64_t real = host_.RealtimeNanoseconds();
    const std::int64_t after = host_.MonotonicNanoseconds();
    low = std::max(low, real - after);
    high = std::min(high, real - before);
  }
  if (low > high) {
    return;  // the clock was set between two brackets: the next re-anchoring sees where to
  }
  if (offsetKnown_ && low <= offsetHigh_ && high >= offsetLow_) {
    offsetLow_ = std::max(offsetLow_, low);
    offsetHigh_ = std::min(offsetHigh_, high);
  } else {
    offsetKnown_ = true;
    offsetLow_ = low;
    offsetHigh_ = high;
  }
}

void ClockDiscipline::Watch(const std::uint32_t* word, std::function<double()> scalingHz) {
  watched_ = word;
  scalingHz_ = std::move(scalingHz);
  watchedSeen_ = WordNow(watched_);
  scalingHzSeen_ = scalingHz_ ? scalingHz_() : 0;
}

void ClockDiscipline::WatchSource(const std::uint32_t* word) {
  sourceWord_ = word;
}

std::int64_t ClockDiscipline::FirstInterval() const {
  return settings_.FirstIntervalNanoseconds > 0
             ? std::min(settings_.FirstIntervalNanoseconds, settings_.IntervalNanoseconds)
             : settings_.IntervalNanoseconds;
}

std::int64_t ClockDiscipline::IntervalAfter(std::int64_t last) const {
  return last <= 0 ? FirstInterval() : std::min(2 * last, settings_.IntervalNanoseconds);
}

void ClockDiscipline::Start(double rateHz, double relativeUncertainty) {
  recent_.clear();
  plannedInterval_ = FirstInterval();
  clockRate_ = NanosecondsPerCycle(rateHz);
  clockRateUncertainty_ = relativeUncertainty;
  suspended_ = host_.BoottimeNanoseconds() - host_.MonotonicNanoseconds();
  TrackRealtimeOffset();
  const Reference reference = Bracket();
  first_ = reference;
  recent_.push_back(reference);
  lastDrift_ = 0;
  Draw(NanosecondsPerCycle(rateHz), reference, true);
}

void ClockDiscipline::Reanchor() {
  const ClockSegment& line = clock_.Written();
  if (!line.Counting || recent_.empty()) {
    Start(LineRateHz() > 0 ? LineRateHz() : kNanosecondsPerSecondReal);
    return;
  }
  if (const std::uint32_t word = WordNow(watched_); word != line.WatchedValue) {
    // The hypervisor rewrote its scaling: if the counter's rate changed (another host), the line
    // takes the same change at once and starts afresh; otherwise it goes on.
    const double before = scalingHzSeen_;
    const double after = scalingHz_ ? scalingHz_() : 0;
    watchedSeen_ = word;
    if (after > 0) {
      scalingHzSeen_ = after;
    }
    if (after > 0 && before > 0 && std::fabs(after / before - 1) > kScalingChange) {
      Start(LineRateHz() * (after / before));
      return;
    }
  }
  // A switch of the kernel's clock source is under way: the re-anchorings come soon again, to
  // take up the new source's step and rate.
  plannedInterval_ = WordNow(sourceWord_) != line.SourceWordValue ? FirstInterval()
                                                                  : IntervalAfter(plannedInterval_);
  TrackRealtimeOffset();
  const Reference reference = Bracket();
  if (LineNanoseconds(0, 0, line.Multiplier, reference.WidthCycles) >
      settings_.LargestBracketNanoseconds) {
    // Renewed for one interval at the clock's rate: the line's own may carry a correction that
    // was meant for the interval behind, and would run on past where it met the clock.
    Draw(clockRate_ != 0 ? clockRate_ : RateOfMultiplier(line.Multiplier), reference, false,
         ~std::uint64_t{0}, plannedInterval_);
    return;
  }
  const Reference& oldest = recent_.front();
  const std::uint64_t cycles = reference.Counter - oldest.Counter;
  const std::int64_t span = reference.Monotonic - oldest.Monotonic;
  if (reference.KernelRateHz > 0) {
    // The kernel's own rate now is the clock's rate until its next adjustment: no measurement
    // over the rounds behind says it better.
    clockRate_ = NanosecondsPerCycle(reference.KernelRateHz);
    clockRateUncertainty_ = 0;
  } else if (cycles > 0 && span > 0) {
    // Each bracket's middle lies within half its width of where the clock was read.
    const double uncertainty = static_cast<double>(oldest.WidthCycles + reference.WidthCycles) / 2 /
                               static_cast<double>(cycles);
    if (uncertainty <= std::max(clockRateUncertainty_, kSettledRateUncertainty)) {
      clockRate_ = (static_cast<Wide>(span) << kFractionBits) / cycles;
      clockRateUncertainty_ = uncertainty;
    }
  }
  const Wide clockRate = clockRate_;
  recent_.push_back(reference);
  while (static_cast<int>(recent_.size()) > std::max(1, settings_.RateRounds) + 1) {
    recent_.pop_front();
  }

  lastDrift_ = LineNanoseconds(
                   reference.Counter >= line.ExpiresAtCounter ? StaleFrom(line, clockRate) : line,
                   reference.Counter) -
               reference.Monotonic;
  if (lastDrift_ < -settings_.StepNanoseconds) {
    Draw(clockRate, reference, true);
    return;
  }
  // A line far ahead of the clock is drawn afresh through it where that takes back no reading.
  // After a suspend (CLOCK_BOOTTIME gained on CLOCK_MONOTONIC) the counter ran on while nobody
  // read it: readings before it took counter values below the present one less the time asleep,
  // and none was taken after it if the sleep outlasted the line, which had then expired. Otherwise
  // (the counter jumped, on a move to another host) only an expired line is known to have been
  // read no further than its expiry. The rounds behind say nothing of the rate after either.
  const std::int64_t suspended = host_.BoottimeNanoseconds() - host_.MonotonicNanoseconds();
  const std::int64_t slept = suspended - suspended_;
  suspended_ = suspended;
  if (lastDrift_ > settings_.StepNanoseconds) {
    std::uint64_t readUntil = 0;
    const std::uint64_t sleptCycles =
        slept > 0 ? static_cast<std::uint64_t>((static_cast<Wide>(slept) << kFractionBits) /
                                               std::max<Wide>(RateOfMultiplier(line.Multiplier), 1))
                  : 0;
    if (slept > settings_.StepNanoseconds && sleptCycles < reference.Counter - line.AnchorCounter &&
        sleptCycles >= line.ExpiresAtCounter - line.AnchorCounter) {
      readUntil = reference.Counter - sleptCycles;
    } else if (reference.Counter >= line.ExpiresAtCounter) {
      readUntil = line.ExpiresAtCounter;
    }
    if (readUntil != 0) {
      recent_.clear();
      recent_.push_back(reference);
      first_ = reference;
      Draw(RateOfMultiplier(line.Multiplier), reference, true, readUntil);
      return;
    }
  }
  // The drift spread over the next interval, within the largest correction.
  const Wide intervalCycles = (static_cast<Wide>(plannedInterval_) << kFractionBits) / clockRate;
  SignedWide correction = (static_cast<SignedWide>(lastDrift_) << kFractionBits) /
                          static_cast<SignedWide>(std::max<Wide>(intervalCycles, 1));
  const auto largest = static_cast<SignedWide>(static_cast<long double>(clockRate) *
                                               static_cast<long double>(settings_.MaxCorrection));
  correction = std::clamp(correction, -largest, largest);
  // The correction is meant for the planned interval alone: a re-anchoring that comes late (the
  // thread starved on a loaded machine) would carry it on past where the line meets the clock,
  // and the next would overshoot the other way, further each time. So the corrected line goes
  // stale once it has overshot by LargestOvershootNanoseconds, and its next reader re-anchors it.
  std::int64_t validFor = 0;
  if (correction != 0 && settings_.ExpiryIntervals > 0) {
    const long double relative =
        std::fabs(static_cast<long double>(correction) / static_cast<long double>(clockRate));
    validFor = plannedInterval_ +
               static_cast<std::int64_t>(std::min<long double>(
                   static_cast<long double>(settings_.LargestOvershootNanoseconds) / relative,
                   static_cast<long double>(plannedInterval_) * settings_.ExpiryIntervals));
  }
  Draw(static_cast<Wide>(static_cast<SignedWide>(clockRate) - correction), reference, false,
       ~std::uint64_t{0}, validFor, clockRate);
}

void ClockDiscipline::Draw(Wide nanosecondsPerCycle, const Reference& reference,
                           bool throughReference, std::uint64_t readUntil,
                           std::int64_t validNanoseconds, Wide clockRateBeyondExpiry) {
  const ClockSegment old = clock_.Written();
  const std::int64_t realtimeOffset = offsetLow_ + (offsetHigh_ - offsetLow_) / 2;
  // A line whose clock rate is not yet settled (a start from a short measurement) goes stale at
  // its planned re-anchoring: should the thread come late (a loaded machine, a new thread waiting
  // for a CPU), the rate's error would grow on with the wait.
  const bool settled = clockRateUncertainty_ <= kSettledRateUncertainty;
  const std::int64_t longest =
      settled ? plannedInterval_ * std::max(settings_.ExpiryIntervals, 0) : plannedInterval_;
  std::int64_t valid = validNanoseconds > 0 ? validNanoseconds : longest;
  if (!settled) {
    valid = std::min(valid, plannedInterval_);
  }
  const auto cyclesIn = [&](std::int64_t nanoseconds) -> Wide {
    return settings_.ExpiryIntervals > 0 ? (static_cast<Wide>(nanoseconds) << kFractionBits) /
                                               std::max<Wide>(nanosecondsPerCycle, 1)
                                         : 0;
  };
  Wide expiryCycles = cyclesIn(valid);
  clock_.Publish(
      [this] { return host_.ReadFencedCounter(); },
      [&](std::uint64_t counter) {
        ClockSegment line;
        line.AnchorCounter = counter;
        line.Multiplier = MultiplierOf(nanosecondsPerCycle);
        line.Watched = watched_;
        line.WatchedValue = watchedSeen_;
        line.SourceWord = sourceWord_;
        line.SourceWordValue = WordNow(sourceWord_);
        if (throughReference) {
          ClockSegment through = line;
          through.AnchorCounter = reference.Counter;
          through.AnchorNanoseconds = reference.Monotonic;
          line.AnchorNanoseconds = LineNanoseconds(through, counter);
          // A step forward only: the old line's reading here, or the floor a line
          // that stopped counting left, is never undone.
          const std::int64_t highest = HighestRead(old, std::min(counter, readUntil));
          if (const std::int64_t lead = highest - line.AnchorNanoseconds;
              lead > 0 && plannedInterval_ > 0) {
            // Drawn ahead of the clock (the kernel's clock stepped back at a switch of
            // its source): the lead slews off over the first interval, and the line
            // goes stale then, not waiting for a late thread to re-anchor it.
            line.AnchorNanoseconds = highest;
            const long double slower = std::min<long double>(
                static_cast<long double>(lead) / static_cast<long double>(plannedInterval_),
                settings_.MaxLeadCorrection);
            line.Multiplier = MultiplierOf(
                static_cast<Wide>(static_cast<long double>(nanosecondsPerCycle) * (1 - slower)));
            expiryCycles = std::min(expiryCycles, cyclesIn(plannedInterval_));
          }
        } else if (old.Counting && counter > old.ExpiresAtCounter) {
          line.AnchorNanoseconds =
              LineNanoseconds(StaleFrom(old, clockRateBeyondExpiry != 0 ? clockRateBeyondExpiry
                                                                        : nanosecondsPerCycle),
                              counter);
        } else {
          line.AnchorNanoseconds = LineNanoseconds(old, counter);
        }
        line.RealtimeOffset = realtimeOffset;
        line.ExpiresAtCounter = expiryCycles == 0 || expiryCycles > ~std::uint64_t{0} - counter
                                    ? ~std::uint64_t{0}
                                    : counter + static_cast<std::uint64_t>(expiryCycles);
        line.Counting = true;
        return line;
      });
}

void ClockDiscipline::Fallback() {
  recent_.clear();
  const ClockSegment old = clock_.Written();
  clock_.Publish([this] { return host_.ReadFencedCounter(); },
                 [&old](std::uint64_t counter) {
                   ClockSegment line = old;  // keeps the rate for the next Start
                   line.Counting = false;
                   // Every reading of the old line took its counter before this one (the
                   // version was odd first), so none lies above the line's value here.
                   if (old.Counting) {
                     line.AnchorCounter = counter;
                     line.AnchorNanoseconds = LineNanoseconds(old, counter);
                   }
                   return line;
                 });
}

double ClockDiscipline::LineRateHz() const {
  const ClockSegment& line = clock_.Written();
  return RateHzOf(RateOfMultiplier(line.Multiplier));
}

double ClockDiscipline::MeasuredRateHz() const {
  if (recent_.empty() || recent_.back().Monotonic <= first_.Monotonic) {
    return 0;
  }
  return static_cast<double>(recent_.back().Counter - first_.Counter) /
         static_cast<double>(recent_.back().Monotonic - first_.Monotonic) *
         kNanosecondsPerSecondReal;
}

std::int64_t ClockDiscipline::MeasuredSpanNanoseconds() const {
  return recent_.empty() ? 0 : recent_.back().Monotonic - first_.Monotonic;
}

}  // namespace engine
