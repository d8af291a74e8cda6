#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "platform/Errors.h"
#include "timebase/SeriesStatistics.h"

namespace {

constexpr long double kLargest = std::numeric_limits<long double>::max();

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
    const timebase::SeriesSummary s = timebase::Summarise(row.results);
    EXPECT_EQ(s.MeanHz, row.mean);
    EXPECT_EQ(s.DeviationHz, row.deviation);
    EXPECT_EQ(s.DeviationPpm, row.deviation / row.mean * 1e6L);
  }
}

TEST(Summarise, AnEmptySeriesIsAnArithmeticError) {
  EXPECT_THROW(timebase::Summarise({}), platform::DivisionByZero);
}

// Every partial sum, difference and square is checked: an infinity ends the summary with the
// window's overflow error instead of becoming the mean or the deviation.
TEST(Summarise, AnInfinityOnTheWayIsAnOverflow) {
  const std::vector<long double> rows[] = {
      {kLargest, kLargest},   // the sum
      {kLargest, -kLargest},  // the sum is 0, but (0 - kLargest) squared is not finite
  };
  for (const std::vector<long double>& results : rows) {
    EXPECT_THROW(timebase::Summarise(results), platform::Overflow) << results.size();
  }
}

TEST(SeriesSum, AnOverflowStopsAtTheValueThatCausedIt) {
  timebase::SeriesSum sum;
  sum.Add(kLargest);
  EXPECT_THROW(sum.Add(kLargest), platform::Overflow);
  EXPECT_EQ(sum.Value(), kLargest);
}

// The window's result list converts each entry again for the deviation, so it must be asked for
// each value once, in the list's order.
TEST(PopulationDeviation, AsksForEachValueOnceInOrder) {
  const std::vector<long double> values = {1, 2, 3, 4};
  std::vector<std::size_t> asked;
  const long double deviation =
      timebase::PopulationDeviation(2.5L, values.size(), [&](std::size_t i) {
        asked.push_back(i);
        return values[i];
      });
  EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(deviation, std::sqrt(1.25L));
}

TEST(PartsPerMillion, DividesAndScalesByAMillion) {
  EXPECT_EQ(timebase::PartsPerMillion(3, 4), 750000.0L);
  EXPECT_THROW(timebase::PartsPerMillion(1, 0), platform::DivisionByZero);
}

}  // namespace
