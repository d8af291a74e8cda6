#pragma once
// The sources of the counter's rate beside the measurement, and the rate in true seconds: what
// --sources prints and what the JSON document and the metrics always hold.

#include <string>
#include <vector>

#include "cli/sources/MeasurementUncertainty.h"
#include "cli/sources/TrueSeconds.h"
#include "tscrate/ClockContext.h"
#include "tscrate/RateSources.h"

namespace cli {

// libcpufreq's records of the sources and its comparison, as the terminal program uses them.
using tscrate::Compare;
using tscrate::RateSource;
using tscrate::SourceComparison;

struct SourcesFindings {
  std::vector<RateSource> Sources;
  long double MeasuredHz = 0;
  long double MeasurementUncertaintyHz = 0;
  std::string ClockScalingNote;  // see ClockScalingNote
  TrueSecondsFinding TrueSeconds;
};

// The library's sources, from the context and the kernel log the run has read, beside the series'
// mean, and the rate in true seconds from the kernel's time adjustment.
SourcesFindings FindSources(const tscrate::ClockContext& context, const tscrate::KernelLog& log,
                            const std::vector<TestOutcome>& tests,
                            const timebase::SeriesSummary& summary);

// A source beside the findings' measurement; not Compared when the source has no figure.
SourceComparison CompareWithMeasurement(const RateSource& source, const SourcesFindings& findings);

}  // namespace cli
