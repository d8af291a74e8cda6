#pragma once
// The precise measurement as the public calls give it (MeasureRate in RateMeasurement.cpp,
// MeasureRateOn in Cpus.cpp): the wait they accept, and the engine's measurement as a
// tscrate::Rate.

#include <chrono>

#include "tscrate/RateMeasurement.h"
#include "engine/machine/Host.h"

namespace engine {

bool ValidWait(std::chrono::nanoseconds wait);

// Throws MeasureFailure (NoCounter) where the processor has no counter, and what the
// measurement throws.
tscrate::Rate PublicRate(Host& host, std::chrono::nanoseconds wait, bool allowUnpinned);

}  // namespace engine
