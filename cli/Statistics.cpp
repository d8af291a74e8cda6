/*
 * Reduces a series of results to its mean and its spread, in Hz and relative to the mean, in two
 * passes over the values.
 */
#include "cli/Statistics.h"

#include "platform/FloatChecks.h"

namespace cli {

namespace {
constexpr long double kPartsPerMillion = 1.0e6L;
}

SeriesSummary Summarise(const std::vector<long double>& results) {
  const auto n = static_cast<long double>(results.size());
  long double sum = 0;
  for (const long double r : results) {
    sum += r;
  }
  SeriesSummary summary;
  summary.MeanHz = platform::Divide(sum, n);
  long double variance = 0;
  for (const long double r : results) {
    const long double difference = summary.MeanHz - r;
    variance += difference * difference;
  }
  // Dividing by n, not n - 1, gives the population figure: results 2 and 4 have mean 3, variance
  // (1 + 1) / 2 = 1 and deviation 1.
  variance = platform::Divide(variance, n);
  summary.DeviationHz = platform::SquareRoot(variance);
  summary.DeviationPpm = PartsPerMillion(summary.DeviationHz, summary.MeanHz);
  return summary;
}

long double PartsPerMillion(long double part, long double whole) {
  return platform::Checked(platform::Divide(part, whole) * kPartsPerMillion);
}

}  // namespace cli
