#pragma once
// What the terminal program takes from libcpufreq: the precise measurement and the sources of the
// rate, through the library's public interface alone. The calls are held as functions so that
// tests can run the library's code on scripted machines; the program passes the library's own.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cpufreq/RateMeasurement.h"
#include "cpufreq/RateSources.h"

namespace cli {

struct RateLibrary {
  std::function<cpufreq::RateResult(std::chrono::nanoseconds, const cpufreq::MeasureSettings&)>
      MeasureRate;
  std::function<std::vector<cpufreq::RateSource>()> ReadRateSources;
  std::function<std::string()> ClockScalingNote;
};

// cpufreq::MeasureRate, cpufreq::ReadRateSources and cpufreq::ClockScalingNote on this machine.
RateLibrary InstalledRateLibrary();

// What went wrong in a measurement that gave no rate, for the user.
std::string FailureText(const cpufreq::RateResult& result);

// A wait in seconds as the library takes it, to the nearest nanosecond.
std::chrono::nanoseconds WaitOf(long double seconds);

}  // namespace cli
