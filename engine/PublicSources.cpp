#include "cpufreq/RateSources.h"

#include <cmath>

#include "engine/SourcesFrom.h"
#include "engine/ClockContext.h"
#include "engine/SourceMachine.h"
#include "engine/SourceReading.h"

namespace cpufreq {

namespace {

engine::ClockContext MachineContext() {
  return engine::ReadClockContext("/", engine::ReadCpuDeclarations());
}

}  // namespace

std::vector<RateSource> ReadRateSources() noexcept {
  try {
    engine::SystemSourceMachine machine;
    return detail::ReadSourcesFrom(machine, MachineContext(), machine.KernelLog());
  } catch (...) {
    // The reads report their failures as reasons; what is left is memory running out.
    return {};
  }
}

std::string ClockScalingNote() noexcept {
  try {
    return engine::ClockScalingNote(MachineContext());
  } catch (...) {
    return {};
  }
}

SourceComparison Compare(const RateSource& source, double measuredHz,
                         double measurementUncertaintyHz) noexcept {
  SourceComparison comparison;
  if (!source.Available || !std::isfinite(source.Hz) || !(measuredHz > 0) ||
      !std::isfinite(measuredHz)) {
    return comparison;
  }
  engine::RateSource inner;
  inner.Hz = source.Hz;
  inner.ResolutionHz = source.ResolutionHz;
  try {
    const auto result = engine::Compare(inner, measuredHz, measurementUncertaintyHz);
    // A figure beyond double's range is no comparison a caller could use.
    if (!std::isfinite(static_cast<double>(result->Ppm))) {
      return comparison;
    }
    comparison.Compared = true;
    comparison.Ppm = static_cast<double>(result->Ppm);
    comparison.Agrees = result->Agrees;
  } catch (...) {
    // Only an overflow of the ppm figure ends here; the two are not comparable.
    comparison = SourceComparison{};
  }
  return comparison;
}

SourceComparison Compare(const RateSource& source, const Rate& measured) noexcept {
  return Compare(source, measured.Hz, measured.UncertaintyHz);
}

}  // namespace cpufreq
