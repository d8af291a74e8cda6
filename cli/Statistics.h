#pragma once
// Mean and population standard deviation of a series of results. They are the time base's,
// shared with the window and the benchmarks so that all give the same figures for the same
// results; the command uses them under its own names.

#include "timebase/SeriesStatistics.h"

namespace cli {

using timebase::PartsPerMillion;
using timebase::SeriesSummary;
using timebase::Summarise;

}  // namespace cli
