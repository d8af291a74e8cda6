#include "engine/machine/CounterOffset.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/base/MeasureFailure.h"

namespace engine {

namespace {
// Differences of two counter readings, signed: either counter may be ahead.
std::int64_t Difference(std::uint64_t a, std::uint64_t b) {
  return static_cast<std::int64_t>(a - b);
}

// Why a reading of the side held on held, taken on ran, does not count; empty when it does.
std::string Moved(int held, int ran) {
  if (ran < 0 || ran == held) {
    return {};
  }
  return "the thread held on CPU " + std::to_string(held) + " ran on CPU " + std::to_string(ran) +
         " during the exchange";
}
}  // namespace

OffsetFold::OffsetFold(int first, int second) : first_(first), second_(second) {
  bounds_.LowerCycles = std::numeric_limits<std::int64_t>::min();
  bounds_.UpperCycles = std::numeric_limits<std::int64_t>::max();
  bounds_.FastestRoundTripCycles = std::numeric_limits<std::int64_t>::max();
}

void OffsetFold::Add(const RoundTrip& trip) {
  if (moved_.empty()) {
    moved_ = Moved(first_, trip.FirstCpu);
  }
  if (moved_.empty()) {
    moved_ = Moved(second_, trip.SecondCpu);
  }
  bounds_.LowerCycles =
      std::max(bounds_.LowerCycles, Difference(trip.SeenSecond, trip.AnsweredFirst));
  bounds_.UpperCycles = std::min(bounds_.UpperCycles, Difference(trip.SeenSecond, trip.SentFirst));
  bounds_.FastestRoundTripCycles =
      std::min(bounds_.FastestRoundTripCycles, Difference(trip.AnsweredFirst, trip.SentFirst));
  ++bounds_.RoundTrips;
}

tscrate::OffsetBounds OffsetFold::Bounds() const {
  if (!moved_.empty()) {
    throw MeasureFailure(tscrate::MeasureError::ThreadMoved, moved_);
  }
  if (bounds_.RoundTrips == 0) {
    throw MeasureFailure(tscrate::MeasureError::Failed,
                         "No round trips between the CPUs to bound their counters' offset");
  }
  return bounds_;
}

tscrate::OffsetBounds MeasureOffsetBetween(Host& host, int first, int second, int roundTrips) {
  OffsetFold fold(first, second);
  host.Exchange(first, second, roundTrips, [&fold](const RoundTrip& trip) { fold.Add(trip); });
  return fold.Bounds();
}

}  // namespace engine
