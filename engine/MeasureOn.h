#pragma once
// The rate measurement on any counters, so that tests can script the machine; MeasureRate passes
// the real one.

#include <chrono>
#include <string>

#include "cpufreq/RateMeasurement.h"
#include "engine/PreciseCounters.h"

namespace cpufreq::detail {

// A result with the error and its detail: detail itself, or Describe(error) when it is empty.
RateResult Failure(MeasureError error, const std::string& detail = {}) noexcept;

RateResult MeasureOn(engine::PreciseCounters& counters, std::chrono::nanoseconds wait,
                     const MeasureSettings& settings = MeasureSettings{}) noexcept;

}  // namespace cpufreq::detail
