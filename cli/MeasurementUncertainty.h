#pragma once
// The sources of the counter's rate as the terminal program uses them: libtscrate's records and
// comparison, and the measurement's uncertainty they are compared with.

#include <vector>

#include "cli/Series.h"
#include "cpufreq/RateSources.h"
#include "timebase/SeriesStatistics.h"

namespace cli {

using cpufreq::Compare;
using cpufreq::RateSource;
using cpufreq::SourceComparison;

// The measurement's uncertainty in Hz for the comparison: the larger of the series' standard
// deviation and the root mean square of the tests' own uncertainties (the classic method has
// none, and a single test has no deviation).
long double MeasurementUncertaintyHz(const std::vector<TestOutcome>& tests,
                                     const timebase::SeriesSummary& summary);

}  // namespace cli
