#pragma once
// How far one CPU's counter runs ahead of another's, bounded from round trips of messages
// between the two (see CounterExchange.h and tscrate::OffsetBounds).

#include <string>

#include "tscrate/Cpus.h"
#include "engine/machine/Host.h"
#include "engine/machine/RoundTrip.h"

namespace engine {

// The bounds of the second CPU's counter minus the first's, folded from round trips as they
// come, so that an exchange keeps nothing of each trip.
class OffsetFold {
 public:
  OffsetFold(int first, int second);

  void Add(const RoundTrip& trip);

  // Throws MeasureFailure: ThreadMoved, naming the CPUs, when a reading of the first side was
  // taken on a CPU other than first, or one of the second side on a CPU other than second;
  // Failed when no trip was added. Bounds that cross (lower above upper) are returned as they
  // are: they mean the counters moved against each other during the exchange, which the caller
  // reports.
  tscrate::OffsetBounds Bounds() const;

 private:
  int first_;
  int second_;
  tscrate::OffsetBounds bounds_;
  std::string moved_;  // the first move seen, empty when each side stayed
};

// second's counter against first's from roundTrips round trips on host (tscrate::MeasureOffset's
// contract, roundTrips at least 1). Throws MeasureFailure with the reason when they cannot be
// compared.
tscrate::OffsetBounds MeasureOffsetBetween(Host& host, int first, int second, int roundTrips);

}  // namespace engine
