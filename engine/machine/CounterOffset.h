#pragma once
// How far one CPU's counter runs ahead of another's, bounded from round trips of messages
// between the two (see CounterExchange.h and cpufreq::OffsetBounds).

#include <vector>

#include "cpufreq/Cpus.h"
#include "engine/machine/Host.h"
#include "engine/machine/RoundTrip.h"

namespace engine {

// Throws MeasureFailure (Failed) when trips is empty. Bounds that cross (lower above upper) are
// returned as they are: they mean the counters moved against each other during the exchange,
// which the caller reports.
cpufreq::OffsetBounds BoundOffset(const std::vector<RoundTrip>& trips);

// Throws MeasureFailure (ThreadMoved), naming the CPUs, when a reading of the first side was
// taken on a CPU other than first, or one of the second side on a CPU other than second.
void CheckEachSideStayed(const std::vector<RoundTrip>& trips, int first, int second);

// second's counter against first's from roundTrips round trips on host (cpufreq::MeasureOffset's
// contract, roundTrips at least 1). Throws MeasureFailure with the reason when they cannot be
// compared.
cpufreq::OffsetBounds MeasureOffsetBetween(Host& host, int first, int second, int roundTrips);

}  // namespace engine
