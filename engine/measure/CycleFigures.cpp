#include "engine/measure/CycleFigures.h"

#include <algorithm>

namespace engine {

namespace {

// MPERF counts at the counter's rate while the core runs; this much faster is still the
// counter's rate, read at moments a little apart.
constexpr long double kReferenceSlack = 1.001L;

struct Span {
  long double Counter = 0;     // counter cycles from the middle of one reading to the next
  long double HalfWidths = 0;  // half of both readings' widths: how far a count may lie off
  bool Forward = false;
};

Span SpanOf(const CountSnapshot& before, const CountSnapshot& after) {
  Span span;
  const auto start = static_cast<std::int64_t>(after.CounterBefore - before.CounterBefore);
  const std::uint64_t widthBefore = before.CounterAfter - before.CounterBefore;
  const std::uint64_t widthAfter = after.CounterAfter - after.CounterBefore;
  span.Counter = static_cast<long double>(start) +
                 (static_cast<long double>(widthAfter) - static_cast<long double>(widthBefore)) / 2;
  span.HalfWidths = (static_cast<long double>(widthBefore) + widthAfter) / 2;
  span.Forward = start > 0 && span.Counter > 0;
  return span;
}

tscrate::ClockFigure Figure(long double hz, long double uncertaintyHz) {
  return tscrate::ClockFigure{static_cast<double>(hz), static_cast<double>(uncertaintyHz)};
}

void Clear(tscrate::CoreClockReading& reading) {
  reading.Effective.reset();
  reading.Busy.reset();
  reading.Share.reset();
  reading.Reported.reset();
  reading.IntervalSeconds = 0;
}

}  // namespace

void FiguresFromAperfMperf(const CountSnapshot& before, const CountSnapshot& after,
                           const CounterRate& counter, tscrate::CoreClockReading& reading) {
  Clear(reading);
  const Span span = SpanOf(before, after);
  const auto actual = static_cast<long double>(after.Actual - before.Actual);
  const auto reference = static_cast<long double>(after.Reference - before.Reference);
  if (!span.Forward || reference > span.Counter * kReferenceSlack + span.HalfWidths + 1 ||
      actual > kFastestCoreRatio * (reference + span.HalfWidths + 1)) {
    reading.State = tscrate::CoreClockState::Skipped;
    return;
  }
  reading.IntervalSeconds = static_cast<double>(span.Counter / counter.Hz);
  // A count read somewhere within its reading's counter reads lies off the reading's middle by
  // at most half the width, at the count's rate: MPERF's is at most the counter's, APERF's the
  // busy ratio times it; and each count is whole.
  const long double referenceError = span.HalfWidths + 1;
  const long double shareError = referenceError / span.Counter;
  if (reference == 0) {
    reading.State = tscrate::CoreClockState::Idle;
    reading.Share = tscrate::BusyShare{0, static_cast<double>(shareError)};
    return;
  }
  reading.State = tscrate::CoreClockState::Clock;
  const long double busyRatio = actual / reference;
  const long double actualError = busyRatio * span.HalfWidths + 1;
  reading.Share = tscrate::BusyShare{static_cast<double>(std::min(1.0L, reference / span.Counter)),
                                     static_cast<double>(shareError)};
  const long double effective = actual / span.Counter * counter.Hz;
  reading.Effective = Figure(
      effective, actualError / span.Counter * counter.Hz + effective * counter.RelativeUncertainty);
  const long double busy = busyRatio * counter.Hz;
  const long double actualRelative = actual > 0 ? actualError / actual : 0;
  reading.Busy = Figure(
      busy, busy * (actualRelative + referenceError / reference + counter.RelativeUncertainty));
}

void FiguresFromCycles(const CountSnapshot& before, const CountSnapshot& after,
                       const CounterRate& counter, tscrate::CoreClockReading& reading) {
  Clear(reading);
  const Span span = SpanOf(before, after);
  const auto enabled =
      static_cast<long double>(after.EnabledNanoseconds - before.EnabledNanoseconds);
  const auto running =
      static_cast<long double>(after.RunningNanoseconds - before.RunningNanoseconds);
  const auto counted = static_cast<long double>(after.Actual - before.Actual);
  if (!span.Forward || running <= 0 || running > enabled) {
    reading.State = tscrate::CoreClockState::Skipped;
    return;
  }
  const long double uncounted = 1 - running / enabled;
  const long double cycles = counted * enabled / running;
  if (cycles > kFastestCoreRatio * (span.Counter + span.HalfWidths + 1)) {
    reading.State = tscrate::CoreClockState::Skipped;
    return;
  }
  reading.IntervalSeconds = static_cast<double>(span.Counter / counter.Hz);
  if (counted == 0) {
    reading.State = tscrate::CoreClockState::Idle;
    return;
  }
  reading.State = tscrate::CoreClockState::Clock;
  // Without MPERF the core's rate while it ran is not known: the fastest a core runs bounds it.
  const long double cyclesError = kFastestCoreRatio * span.HalfWidths + 1 + cycles * uncounted;
  const long double effective = cycles / span.Counter * counter.Hz;
  reading.Effective = Figure(
      effective, cyclesError / span.Counter * counter.Hz + effective * counter.RelativeUncertainty);
}

}  // namespace engine
