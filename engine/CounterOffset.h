#pragma once
// How far one CPU's counter runs ahead of another's, bounded from round trips of messages
// between the two (see platform/CounterExchange.h).

#include <cstdint>
#include <vector>

#include "engine/CounterExchange.h"

namespace engine {

// Round trips for one pair of CPUs. Each costs about a microsecond; the tightest bounds come
// from the few trips that ran undisturbed, so many are taken.
inline constexpr int kOffsetRoundTrips = 20000;

// offset = second CPU's counter - first CPU's counter at one moment, in cycles. Each trip says
// SentFirst < SeenSecond - offset < AnsweredFirst, so
//   SeenSecond - AnsweredFirst < offset < SeenSecond - SentFirst;
// the tightest bounds are the largest lower and the smallest upper bound over all trips.
struct OffsetBounds {
  long double LowerCycles = 0;
  long double UpperCycles = 0;
  long double FastestRoundTripCycles = 0;  // AnsweredFirst - SentFirst, the smallest seen
  int RoundTrips = 0;
};

// Throws engine::Error when trips is empty. Bounds that cross (lower above upper) are
// returned as they are: they mean the counters moved against each other during the exchange,
// which the caller reports.
OffsetBounds BoundOffset(const std::vector<engine::RoundTrip>& trips);

}  // namespace engine
