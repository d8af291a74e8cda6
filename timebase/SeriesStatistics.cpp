#include "timebase/SeriesStatistics.h"

#include "platform/FloatChecks.h"

namespace timebase {

namespace {
constexpr long double kPartsPerMillion = 1.0e6L;
}

void SeriesSum::Add(long double value) {
  sum_ = platform::Checked(sum_ + value);
}

long double SeriesMean(long double sum, std::size_t count) {
  return platform::Divide(sum, static_cast<long double>(count));
}

long double PopulationDeviation(long double mean, std::size_t count,
                                const std::function<long double(std::size_t)>& valueAt) {
  long double squares = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const long double difference = platform::Checked(mean - valueAt(i));
    squares = platform::Checked(squares + platform::Checked(difference * difference));
  }
  return platform::SquareRoot(platform::Divide(squares, static_cast<long double>(count)));
}

SeriesSummary Summarise(const std::vector<long double>& results) {
  SeriesSum sum;
  for (const long double r : results) {
    sum.Add(r);
  }
  SeriesSummary summary;
  summary.MeanHz = SeriesMean(sum.Value(), results.size());
  summary.DeviationHz = PopulationDeviation(summary.MeanHz, results.size(),
                                            [&results](std::size_t i) { return results[i]; });
  summary.DeviationPpm = PartsPerMillion(summary.DeviationHz, summary.MeanHz);
  return summary;
}

long double PartsPerMillion(long double part, long double whole) {
  return platform::Checked(platform::Divide(part, whole) * kPartsPerMillion);
}

}  // namespace timebase
