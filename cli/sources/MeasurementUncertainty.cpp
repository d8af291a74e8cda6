/*
 * Takes the larger of the spread between tests and their own uncertainties: precise tests of 3 and
 * 4 Hz give sqrt(25 / 2), about 3.54 Hz.
 */
#include <algorithm>
#include <cmath>

#include "cli/sources/MeasurementUncertainty.h"

namespace cli {

long double MeasurementUncertaintyHz(const std::vector<TestOutcome>& tests,
                                     const timebase::SeriesSummary& summary) {
  long double squares = 0;
  int count = 0;
  for (const TestOutcome& test : tests) {
    if (test.Precise) {
      const long double uncertainty = test.Precise->UncertaintyHz;
      squares += uncertainty * uncertainty;
      ++count;
    }
  }
  // Without a precise test, 0 avoids dividing by zero.
  const long double testsRms = count > 0 ? std::sqrt(squares / count) : 0;
  return std::max(summary.DeviationHz, testsRms);
}

}  // namespace cli
