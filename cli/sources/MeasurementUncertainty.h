#pragma once
// The measurement's uncertainty that the sources of the counter's rate are compared with.

#include <vector>

#include "cli/series/Series.h"
#include "timebase/SeriesStatistics.h"

namespace cli {

// The measurement's uncertainty in Hz for the comparison: the larger of the series' standard
// deviation and the root mean square of the tests' own uncertainties (the classic method has
// none, and a single test has no deviation).
long double MeasurementUncertaintyHz(const std::vector<TestOutcome>& tests,
                                     const timebase::SeriesSummary& summary);

}  // namespace cli
