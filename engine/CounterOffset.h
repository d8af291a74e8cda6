#pragma once
// How far one CPU's counter runs ahead of another's, bounded from round trips of messages
// between the two (see CounterExchange.h and cpufreq::OffsetBounds).

#include <vector>

#include "cpufreq/Cpus.h"
#include "engine/CounterExchange.h"

namespace engine {

// Throws MeasureFailure (Failed) when trips is empty. Bounds that cross (lower above upper) are
// returned as they are: they mean the counters moved against each other during the exchange,
// which the caller reports.
cpufreq::OffsetBounds BoundOffset(const std::vector<RoundTrip>& trips);

// Throws MeasureFailure (ThreadMoved), naming the CPUs, when a reading of the first side was
// taken on a CPU other than first, or one of the second side on a CPU other than second.
void CheckEachSideStayed(const std::vector<RoundTrip>& trips, int first, int second);

}  // namespace engine
