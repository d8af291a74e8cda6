#pragma once
// The sources of the counter's rate as the terminal program uses them: the reading and the
// comparison of timebase/RateSources.h, and the measurement's uncertainty they are compared with.

#include <vector>

#include "cli/Series.h"
#include "cli/Statistics.h"
#include "timebase/RateSources.h"

namespace cli {

using timebase::ClockScalingNote;
using timebase::Compare;
using timebase::PerfRateHz;
using timebase::PvclockRateHz;
using timebase::RateSource;
using timebase::ReadRateSources;
using timebase::SourceComparison;

// The measurement's uncertainty in Hz for the comparison: the larger of the series' standard
// deviation and the root mean square of the tests' own uncertainties (the classic method has
// none, and a single test has no deviation).
long double MeasurementUncertaintyHz(const std::vector<TestOutcome>& tests,
                                     const SeriesSummary& summary);

}  // namespace cli
