#pragma once
// The mean and the population standard deviation of a series of results, in one order of
// operations for the window, the terminal command and the benchmarks, so that all give the same
// figures for the same results: the values summed from the first to the last, each partial sum
// checked; the sum divided by n; the squares of (mean - value) summed in the same order and
// divided by n; the square root of that. Arithmetic faults raise the checked-arithmetic errors.

#include <cstddef>
#include <functional>
#include <vector>

namespace timebase {

// The sum of a series, taken one value at a time as the values arrive, so that a series can be
// summed while it runs and an overflow stops it at the value that caused it.
class SeriesSum {
 public:
  void Add(long double value);
  long double Value() const { return sum_; }

 private:
  long double sum_ = 0;
};

// sum / count. A count of 0 raises DivisionByZero.
long double SeriesMean(long double sum, std::size_t count);

// The population standard deviation (the divisor is count) of `count` values around their mean.
// valueAt(i) gives value i; it is asked once for each i, from 0 upwards.
long double PopulationDeviation(long double mean, std::size_t count,
                                const std::function<long double(std::size_t)>& valueAt);

struct SeriesSummary {
  long double MeanHz = 0;
  long double DeviationHz = 0;   // population standard deviation: the divisor is n
  long double DeviationPpm = 0;  // the deviation in millionths of the mean
};

// The three figures of a series; results must not be empty (DivisionByZero).
SeriesSummary Summarise(const std::vector<long double>& results);

// part / whole in millionths.
long double PartsPerMillion(long double part, long double whole);

}  // namespace timebase
