/*
 * Checks the mean, the deviation in hertz and in parts per million for small series, and that an
 * empty series throws instead of giving a result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cli/Statistics.h"
#include "platform/Errors.h"

namespace {

TEST(Summarise, GivesTheMeanAndThePopulationDeviation) {
  struct Row {
    std::vector<long double> results;
    long double mean;
    long double deviation;
  };
  const Row rows[] = {
      // The divisor is n: 1.25 under the root, not 5/3.
      {{1, 2, 3, 4}, 2.5L, std::sqrt(1.25L)},
      {{2000000000.0L}, 2000000000.0L, 0.0L},
      {{100, 100, 100}, 100.0L, 0.0L},
      {{2e9L - 4, 2e9L + 4}, 2e9L, 4.0L},
  };
  for (const Row& row : rows) {
    const cli::SeriesSummary s = cli::Summarise(row.results);
    EXPECT_EQ(s.MeanHz, row.mean);
    EXPECT_EQ(s.DeviationHz, row.deviation);
    // Compared exactly, so the expected value divides before it scales, as a different order could
    // round differently. In the last row 4 / 2e9 * 1e6 is 0.002 ppm.
    EXPECT_EQ(s.DeviationPpm, row.deviation / row.mean * 1e6L);
  }
}

TEST(Summarise, AnEmptySeriesIsAnArithmeticError) {
  EXPECT_THROW(cli::Summarise({}), platform::FloatError);
}

}  // namespace
