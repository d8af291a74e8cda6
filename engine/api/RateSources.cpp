// ReadRateSources, ClockScalingNote and Compare: the machine's own figures for the counter's rate.

#include <cmath>

#include "tscrate/RateSources.h"
#include "engine/base/FailureBoundary.h"
#include "engine/measure/SourceReading.h"

namespace tscrate {

std::vector<RateSource> ReadRateSources(const ClockContext& context,
                                        const KernelLog& log) noexcept {
  return engine::NothingWhenThrown([&] {
    const engine::Readout<std::string> kernelLog =
        log.Read ? engine::Readout<std::string>::Of(log.Text)
                 : engine::Readout<std::string>::Missing(log.Unavailable);
    return engine::ReadSources(engine::TheMachine(), context, kernelLog);
  });
}

std::vector<RateSource> ReadRateSources() noexcept {
  return ReadRateSources(ReadClockContext(), ReadKernelLog());
}

std::string ClockScalingNote(const ClockContext& context) noexcept {
  return engine::NothingWhenThrown(
      [&] { return engine::ClockScalingNote(engine::TheMachine(), context); });
}

std::string ClockScalingNote() noexcept {
  return ClockScalingNote(ReadClockContext());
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

}  // namespace tscrate
