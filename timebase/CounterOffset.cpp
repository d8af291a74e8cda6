/*
 * Narrows the offset between two CPUs' counters, second minus first, by intersecting the interval
 * that each round trip allows.
 */
#include "timebase/CounterOffset.h"

#include <algorithm>
#include <limits>

#include "platform/Errors.h"

namespace timebase {

namespace {
// Differences of two counter readings, signed: either counter may be ahead.
long double Difference(std::uint64_t a, std::uint64_t b) {
  // The unsigned subtraction wraps and the cast restores the sign: 5 - 8 gives -3.
  return static_cast<long double>(static_cast<std::int64_t>(a - b));
}
}  // namespace

OffsetBounds BoundOffset(const std::vector<platform::RoundTrip>& trips) {
  if (trips.empty()) {
    throw platform::Error("No round trips between the CPUs to bound their counters' offset");
  }
  OffsetBounds bounds;
  bounds.LowerCycles = -std::numeric_limits<long double>::infinity();
  bounds.UpperCycles = std::numeric_limits<long double>::infinity();
  bounds.FastestRoundTripCycles = std::numeric_limits<long double>::infinity();
  for (const platform::RoundTrip& trip : trips) {
    // The second CPU's reading falls between the first's two: sent 100, seen 550, answered 140
    // puts the offset between 410 and 450, as wide as the round trip of 40.
    bounds.LowerCycles =
        std::max(bounds.LowerCycles, Difference(trip.SeenSecond, trip.AnsweredFirst));
    bounds.UpperCycles = std::min(bounds.UpperCycles, Difference(trip.SeenSecond, trip.SentFirst));
    bounds.FastestRoundTripCycles =
        std::min(bounds.FastestRoundTripCycles, Difference(trip.AnsweredFirst, trip.SentFirst));
  }
  bounds.RoundTrips = static_cast<int>(trips.size());
  return bounds;
}

}  // namespace timebase
