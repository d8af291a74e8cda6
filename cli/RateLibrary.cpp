#include "cli/RateLibrary.h"

#include <cmath>

namespace cli {

RateLibrary InstalledRateLibrary() {
  return RateLibrary{
      [](std::chrono::nanoseconds wait, const cpufreq::MeasureSettings& settings) {
        return cpufreq::MeasureRate(wait, settings);
      },
      [] { return cpufreq::ReadRateSources(); },
      [] { return cpufreq::ClockScalingNote(); },
  };
}

std::string FailureText(const cpufreq::RateResult& result) {
  return result.Detail.empty() ? cpufreq::Describe(result.Error) : result.Detail;
}

std::chrono::nanoseconds WaitOf(long double seconds) {
  constexpr long double kNanosecondsPerSecond = 1.0e9L;
  return std::chrono::nanoseconds(std::llround(seconds * kNanosecondsPerSecond));
}

}  // namespace cli
