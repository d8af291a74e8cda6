#pragma once
// Mean and population standard deviation of a series of results, in the window's order of
// operations, so both programs give the same figures for the same results.

#include <vector>

namespace cli {

struct SeriesSummary {
  long double MeanHz = 0;
  long double DeviationHz = 0;   // population standard deviation: the divisor is n
  long double DeviationPpm = 0;  // the deviation in millionths of the mean
};

// results must not be empty. Arithmetic faults raise the checked-arithmetic errors.
SeriesSummary Summarise(const std::vector<long double>& results);

// part / whole in millionths.
long double PartsPerMillion(long double part, long double whole);

}  // namespace cli
