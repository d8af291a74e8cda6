#pragma once
// Where each finding of a run lands in its picture: the series as each test's rate in parts per
// million from the mean with its uncertainty, the mean and the standard deviation; every CPU's
// rate and offset bounds; the clocks' drift over their wait. At most a panel each, stacked down
// the page, each with the data it was given or a sentence saying why there is none.

#include <vector>

#include "cli/clocks/ClockVerdictWait.h"
#include "cli/plot/Figure.h"
#include "cli/reports/RunReport.h"

namespace cli {

struct PlotRun {
  RunReport Report;
  std::vector<ClockDriftSample> Drift;  // with --clock
};

// Beyond this many CPUs each is too narrow for a dot of its own: their bars alone make a band,
// and the verdicts a strip of one cell a CPU.
inline constexpr int kMostCpusDrawnApart = 64;

Figure LayOutPlot(const PlotRun& run);

// Ticks for an axis from low to high: about five round values (1, 2 or 5 times a power of ten)
// within them, and that step.
struct Ticks {
  std::vector<double> Values;
  double Step = 1;
};
Ticks RoundTicks(double low, double high);

}  // namespace cli
