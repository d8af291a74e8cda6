#pragma once
// The precise measurement as the public calls give it (MeasureRate in RateMeasurement.cpp,
// MeasureRateOn in Cpus.cpp): the wait they accept, and the engine's measurement as a
// cpufreq::Rate.

#include <chrono>

#include "cpufreq/RateMeasurement.h"
#include "engine/machine/Host.h"

namespace engine {

bool ValidWait(std::chrono::nanoseconds wait);

// Throws MeasureFailure (NoCounter) where the processor has no counter, and what the
// measurement throws.
cpufreq::Rate PublicRate(Host& host, std::chrono::nanoseconds wait, bool allowUnpinned);

}  // namespace engine
