#pragma once
// Keeps the clocks' line on CLOCK_MONOTONIC: each re-anchoring reads the counter and the clock
// together, measures how far the line has drifted from the clock, and draws the next line from
// the same point, with the clock's own recent rate corrected so that the drift is gone by the
// next re-anchoring. The line changes its rate, never its position: readings never go back, and
// they jump forward only when the line is more than StepNanoseconds behind the clock (a start, a
// resume), where nothing but a step can catch up. Where the counter's relation to the clock has
// changed at once (a resume, which CLOCK_BOOTTIME shows against CLOCK_MONOTONIC; a move to
// another host), the line is drawn afresh through the clock as soon as that takes back no
// reading: once the old line has expired, no reader has seen it beyond its expiry.
// CLOCK_REALTIME's distance from CLOCK_MONOTONIC is tracked beside it: it stays put while the
// system clock is slewed and moves when it is set.

#include <cstdint>
#include <deque>
#include <functional>

#include "engine/clocks/ClockSegment.h"
#include "engine/machine/Host.h"

namespace engine {

// 64.64 fixed point: nanoseconds per cycle.
__extension__ typedef unsigned __int128 FixedRate;

struct DisciplineSettings {
  // The planned time between re-anchorings: the line aims to meet the clock after it.
  std::int64_t IntervalNanoseconds = 50000000;
  // After a start, the first re-anchoring comes this soon, and each next one twice as late up to
  // IntervalNanoseconds, so that a starting error or the lead a clock source's switch leaves is
  // gone within milliseconds; 0: every interval is IntervalNanoseconds (a caller who re-anchors
  // on a schedule of its own).
  std::int64_t FirstIntervalNanoseconds = 0;
  // A line is stale this many intervals after its anchor, and readers ask for a new one; 0: it
  // never goes stale.
  int ExpiryIntervals = 4;
  // The largest change of rate, relative, that corrects a drift; larger drifts take longer.
  double MaxCorrection = 500e-6;
  // A line drawn ahead of the clock at a start (the kernel's clock stepped back as it switched its
  // source) slews its lead off over the first interval, at up to this much of its rate: faster
  // than a drift, since the lead is the kernel's step, not the clock's rate, and every reading
  // until it is gone is that far off.
  double MaxLeadCorrection = 2000e-6;
  // How far a corrected line may run past the clock when its next re-anchoring is late, before
  // it goes stale (while it goes stale at all: ExpiryIntervals above 0).
  std::int64_t LargestOvershootNanoseconds = 10;
  // A line behind the clock by more than this is moved up to it.
  std::int64_t StepNanoseconds = 1000000;
  // Reads of counter, clock, counter per re-anchoring; the tightest one counts.
  int Brackets = 5;
  // A re-anchoring whose tightest bracket is wider than this was stretched (the kernel stopped
  // every CPU, to switch its clock source say): where in it the clock was read is unknown, so it
  // says nothing of the drift, and the line goes on at the clock's rate for one interval.
  std::int64_t LargestBracketNanoseconds = 20000;
  // The clock's rate is measured over this many re-anchorings back.
  int RateRounds = 4;
};

class ClockDiscipline {
 public:
  // A starting figure of unknown quality: any measurement beats it.
  static constexpr double kUnknownRateUncertainty = 1.0;
  // A measurement of the clock's rate this close is always taken, even when the figure it
  // replaces was closer: the clock's rate itself moves (the kernel's frequency adjustments).
  static constexpr double kSettledRateUncertainty = 1e-6;

  ClockDiscipline(Host& host, PublishedClock& clock, DisciplineSettings settings = {});

  // Watches a word that changes whenever the hypervisor rewrites its scaling of the counter (the
  // version of kvm-clock's page), and scalingHz() gives that scaling's rate (0 when unreadable).
  // Once the word changes the line is stale: its readers ask at once for a re-anchoring, which
  // follows a change of the counter's rate (a move to another host) in the same proportion.
  void Watch(const std::uint32_t* word, std::function<double()> scalingHz);
  // Watches the word that changes when the kernel switches its clock source (null: none). Once it
  // changes the line is stale, and the re-anchorings come again as soon as after a start.
  void WatchSource(const std::uint32_t* word);
  // Whether the clock's readings are the kernel's own conversion of the counter (Host's
  // KernelClock), exact and with the clock's rate at that moment, instead of brackets of counter
  // reads around a clock read; where the machine does not give one, brackets all the same.
  void UseKernelClock(bool use) { useKernelClock_ = use; }
  bool UsesKernelClock() const { return useKernelClock_; }
  // Draws the first line through the clock's reading now, at rateHz, a figure this close to the
  // clock's rate (relative: 0 for the kernel's own). Until the brackets of the re-anchorings span
  // long enough to measure the clock's rate better than that, the line keeps the figure.
  void Start(double rateHz, double relativeUncertainty = kUnknownRateUncertainty);
  // One re-anchoring (Start's when no line is drawn).
  void Reanchor();
  // The clocks read clock_gettime from now on, until the next Start, but never below where the
  // line stopped.
  void Fallback();

  void SetExpiryIntervals(int intervals) { settings_.ExpiryIntervals = intervals; }
  void SetFirstInterval(std::int64_t nanoseconds) {
    settings_.FirstIntervalNanoseconds = nanoseconds;
  }
  // When the next re-anchoring is planned, after the last one (or the start).
  std::int64_t NextIntervalNanoseconds() const {
    return plannedInterval_ > 0 ? plannedInterval_ : settings_.IntervalNanoseconds;
  }

  bool Counting() const { return clock_.Written().Counting; }
  // The line's rate, in counter cycles per second of CLOCK_MONOTONIC.
  double LineRateHz() const;
  // The clock's rate against the counter from the first anchoring to the last; 0 before there
  // are two.
  double MeasuredRateHz() const;
  std::int64_t MeasuredSpanNanoseconds() const;
  // Line minus clock at the last re-anchoring.
  std::int64_t LastDriftNanoseconds() const { return lastDrift_; }

 private:
  struct Reference {
    std::uint64_t Counter = 0;
    std::int64_t Monotonic = 0;
    std::uint64_t WidthCycles = 0;  // of the bracket it came from; 0 for the kernel's own
    double KernelRateHz = 0;        // the kernel's conversion's rate there; 0 for a bracket
  };
  // The interval after a start, and the one after the last.
  std::int64_t FirstInterval() const;
  std::int64_t IntervalAfter(std::int64_t last) const;
  Reference Bracket();
  void TrackRealtimeOffset();
  // readUntil: no reader took the old line at a counter value above it (by default, the line's
  // own expiry bounds that alone).
  // validNanoseconds: how long after its anchor the line stays current (0: ExpiryIntervals
  // planned intervals); never beyond one planned interval while the clock's rate is unsettled.
  // clockRateBeyondExpiry: for a line drawn on from the old one, the clock's rate, at which the
  // old line is taken on from where it went stale, should it have by the new anchor (0: the new
  // line's own).
  void Draw(FixedRate nanosecondsPerCycle, const Reference& reference, bool throughReference,
            std::uint64_t readUntil = ~std::uint64_t{0}, std::int64_t validNanoseconds = 0,
            FixedRate clockRateBeyondExpiry = 0);

  Host& host_;
  PublishedClock& clock_;
  DisciplineSettings settings_;
  std::deque<Reference> recent_;
  Reference first_;
  std::int64_t lastDrift_ = 0;
  std::int64_t suspended_ = 0;  // CLOCK_BOOTTIME - CLOCK_MONOTONIC at the last re-anchoring
  const std::uint32_t* watched_ = nullptr;
  std::function<double()> scalingHz_;
  std::uint32_t watchedSeen_ = 0;  // the word's value the next line is drawn for
  double scalingHzSeen_ = 0;
  const std::uint32_t* sourceWord_ = nullptr;
  bool useKernelClock_ = false;
  std::int64_t plannedInterval_ = 0;
  // The clock's rate as best known, before any correction of the drift, and how close it is.
  FixedRate clockRate_ = 0;
  double clockRateUncertainty_ = kUnknownRateUncertainty;
  // What CLOCK_REALTIME - CLOCK_MONOTONIC is known to lie within.
  bool offsetKnown_ = false;
  std::int64_t offsetLow_ = 0;
  std::int64_t offsetHigh_ = 0;
};

// 64.64 nanoseconds per cycle for a rate in Hz, and back.
FixedRate NanosecondsPerCycle(double rateHz);
double RateHzOf(FixedRate nanosecondsPerCycle);

}  // namespace engine
