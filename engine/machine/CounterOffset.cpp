#include "engine/machine/CounterOffset.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/base/MeasureFailure.h"
#include "engine/kernel/CpuList.h"

namespace engine {

namespace {
// Differences of two counter readings, signed: either counter may be ahead.
std::int64_t Difference(std::uint64_t a, std::uint64_t b) {
  return static_cast<std::int64_t>(a - b);
}
}  // namespace

cpufreq::OffsetBounds BoundOffset(const std::vector<RoundTrip>& trips) {
  if (trips.empty()) {
    throw MeasureFailure(cpufreq::MeasureError::Failed,
                         "No round trips between the CPUs to bound their counters' offset");
  }
  cpufreq::OffsetBounds bounds;
  bounds.LowerCycles = std::numeric_limits<std::int64_t>::min();
  bounds.UpperCycles = std::numeric_limits<std::int64_t>::max();
  bounds.FastestRoundTripCycles = std::numeric_limits<std::int64_t>::max();
  for (const RoundTrip& trip : trips) {
    bounds.LowerCycles =
        std::max(bounds.LowerCycles, Difference(trip.SeenSecond, trip.AnsweredFirst));
    bounds.UpperCycles = std::min(bounds.UpperCycles, Difference(trip.SeenSecond, trip.SentFirst));
    bounds.FastestRoundTripCycles =
        std::min(bounds.FastestRoundTripCycles, Difference(trip.AnsweredFirst, trip.SentFirst));
  }
  bounds.RoundTrips = static_cast<int>(trips.size());
  return bounds;
}

void CheckEachSideStayed(const std::vector<RoundTrip>& trips, int first, int second) {
  const auto check = [](int held, int ran) {
    if (ran >= 0 && ran != held) {
      throw MeasureFailure(cpufreq::MeasureError::ThreadMoved,
                           "the thread held on CPU " + std::to_string(held) + " ran on CPU " +
                               std::to_string(ran) + " during the exchange");
    }
  };
  for (const RoundTrip& trip : trips) {
    check(first, trip.FirstCpu);
    check(second, trip.SecondCpu);
  }
}

cpufreq::OffsetBounds MeasureOffsetBetween(Host& host, int first, int second, int roundTrips) {
  const std::vector<RoundTrip> trips = host.Exchange(first, second, roundTrips);
  CheckEachSideStayed(trips, first, second);
  return BoundOffset(trips);
}

}  // namespace engine
