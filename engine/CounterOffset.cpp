/*
 * Narrows an interval for the second counter minus the first: every round trip gives one lower and
 * one upper limit, and the tightest limits over all trips are kept.
 */
#include "engine/CounterOffset.h"

#include <algorithm>
#include <limits>

#include "engine/Errors.h"

namespace engine {

namespace {
// Differences of two counter readings, signed: either counter may be ahead.
long double Difference(std::uint64_t a, std::uint64_t b) {
  // The unsigned subtraction wraps, so 5 - 8 comes out as -3 after the cast; this holds while the
  // counters lie less than 2^63 apart.
  return static_cast<long double>(static_cast<std::int64_t>(a - b));
}
}  // namespace

OffsetBounds BoundOffset(const std::vector<engine::RoundTrip>& trips) {
  if (trips.empty()) {
    throw engine::Error("No round trips between the CPUs to bound their counters' offset");
  }
  OffsetBounds bounds;
  bounds.LowerCycles = -std::numeric_limits<long double>::infinity();
  bounds.UpperCycles = std::numeric_limits<long double>::infinity();
  bounds.FastestRoundTripCycles = std::numeric_limits<long double>::infinity();
  for (const engine::RoundTrip& trip : trips) {
    // Sent at 100, seen at 1040, answered at 160: the lead is at least 1040 - 160 = 880 and at
    // most 1040 - 100 = 940.
    bounds.LowerCycles =
        std::max(bounds.LowerCycles, Difference(trip.SeenSecond, trip.AnsweredFirst));
    bounds.UpperCycles = std::min(bounds.UpperCycles, Difference(trip.SeenSecond, trip.SentFirst));
    bounds.FastestRoundTripCycles =
        std::min(bounds.FastestRoundTripCycles, Difference(trip.AnsweredFirst, trip.SentFirst));
  }
  bounds.RoundTrips = static_cast<int>(trips.size());
  return bounds;
}

}  // namespace engine
