#pragma once
// The rate measurement on any counters, so that tests can script the machine; MeasureRate passes
// the real one.

#include <chrono>

#include "cpufreq/RateMeasurement.h"
#include "platform/PreciseCounters.h"

namespace cpufreq::detail {

RateResult MeasureOn(platform::PreciseCounters& counters, std::chrono::nanoseconds wait) noexcept;

}  // namespace cpufreq::detail
