// ReadRateSources, ClockScalingNote and Compare: the machine's own figures for the counter's rate.

#include <cmath>

#include "cpufreq/RateSources.h"
#include "engine/Calls.h"
#include "engine/SourceReading.h"

namespace engine {

std::vector<cpufreq::RateSource> ReadRateSources(Host& host) noexcept {
  try {
    return ReadSources(host, host.Context(), host.KernelLog());
  } catch (...) {
    // The reads report their failures as reasons; what is left is memory running out.
    return {};
  }
}

std::string ClockScalingNote(Host& host) noexcept {
  try {
    return ClockScalingNote(host.Context());
  } catch (...) {
    return {};
  }
}

}  // namespace engine

namespace cpufreq {

std::vector<RateSource> ReadRateSources() noexcept {
  engine::SystemHost host;
  return engine::ReadRateSources(host);
}

std::string ClockScalingNote() noexcept {
  engine::SystemHost host;
  return engine::ClockScalingNote(host);
}

SourceComparison Compare(const RateSource& source, double measuredHz,
                         double measurementUncertaintyHz) noexcept {
  constexpr long double kPartsPerMillion = 1.0e6L;
  SourceComparison comparison;
  if (!source.Available || !std::isfinite(source.Hz) || !(measuredHz > 0) ||
      !std::isfinite(measuredHz)) {
    return comparison;
  }
  // In extended precision, so that a difference of a few Hz in rates of gigahertz keeps its
  // digits.
  const long double difference = static_cast<long double>(source.Hz) - measuredHz;
  const auto ppm = static_cast<double>(difference / measuredHz * kPartsPerMillion);
  // A figure beyond double's range is no comparison a caller could use.
  if (!std::isfinite(ppm)) {
    return comparison;
  }
  comparison.Compared = true;
  comparison.Ppm = ppm;
  comparison.Agrees = std::fabs(difference) <=
                      static_cast<long double>(source.ResolutionHz) + measurementUncertaintyHz;
  return comparison;
}

SourceComparison Compare(const RateSource& source, const Rate& measured) noexcept {
  return Compare(source, measured.Hz, measured.UncertaintyHz);
}

}  // namespace cpufreq
