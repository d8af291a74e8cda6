#pragma once
// Every call of libcpufreq's public interface, on a host of the caller's choosing: the public
// functions pass the SystemHost, tests pass scripts. Each has the contract of the public call of
// the same name and never throws.

#include <chrono>
#include <string>
#include <vector>

#include "cpufreq/ClockContext.h"
#include "cpufreq/CoreClock.h"
#include "cpufreq/Cpus.h"
#include "cpufreq/RateMeasurement.h"
#include "cpufreq/RateSources.h"
#include "engine/Host.h"

namespace engine {

cpufreq::RateResult MeasureRate(Host& host, std::chrono::nanoseconds wait,
                                const cpufreq::MeasureSettings& settings) noexcept;
cpufreq::RateResult MeasureRateOn(Host& host, int cpu, std::chrono::nanoseconds wait) noexcept;
std::vector<int> AllowedCpus(Host& host) noexcept;
std::vector<int> PresentCpus(Host& host) noexcept;
std::vector<int> OnlineCpus(Host& host) noexcept;
cpufreq::OffsetResult MeasureOffset(Host& host, int first, int second, int roundTrips) noexcept;
cpufreq::CoreClockResult EstimateCoreClock(Host& host, double counterHz) noexcept;

cpufreq::ClockContext ReadClockContext(Host& host) noexcept;
cpufreq::CounterUnstableMark ReadCounterUnstableMark(Host& host) noexcept;
cpufreq::TimeAdjustment ReadTimeAdjustment(Host& host) noexcept;
std::vector<cpufreq::RateSource> ReadRateSources(Host& host) noexcept;
std::string ClockScalingNote(Host& host) noexcept;

}  // namespace engine
