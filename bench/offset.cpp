// How tightly the cache-line exchange bounds the offset between two CPUs' counters, and what
// it costs: for several counts of round trips, repeated exchanges between the first CPU the
// process may use and each other one; per count the median and the widest width of the bounds,
// the fastest round trip, the width over the fastest round trip, and the wall time of one
// exchange. Then each CPU's rate by the precise method over 0.25 s, as --all-cpus takes it.
// Run by hand: bench/offset [--repeats N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/LoadAverage.h"
#include "tscrate/tscrate.h"
#include "timebase/SeriesStatistics.h"

namespace {

constexpr int kDefaultRepeats = 20;
constexpr int kRoundTripCounts[] = {100, 1000, 10000, tscrate::kOffsetRoundTrips, 100000};
constexpr long double kPerCpuSeconds = 0.25L;
constexpr std::chrono::milliseconds kPerCpuWait{250};
// The goals set for --all-cpus: bounds no wider than the fastest round trip plus 10 %, and
// each CPU's rate to 0.01 ppm in 0.25 s.
constexpr long double kGoalWidthOverRoundTrip = 1.1L;
constexpr long double kGoalRatePpm = 0.01L;

using Clock = std::chrono::steady_clock;

long double Median(std::vector<long double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = kDefaultRepeats;
  if (argc == 3 && std::string(argv[1]) == "--repeats") {
    repeats = std::max(1, std::atoi(argv[2]));
  }
  const std::vector<int> cpus = tscrate::AllowedCpus();
  if (cpus.size() < 2) {
    std::printf("only one CPU may be used here: no offset to measure\n");
    return 0;
  }
  std::printf("load average at start: %s\n", bench::LoadAverage().c_str());
  bool goalMet = true;
  for (std::size_t k = 1; k < cpus.size(); ++k) {
    std::printf("\nCPU %d against CPU %d, %d exchanges per count\n", cpus[k], cpus[0], repeats);
    std::printf(
        "  round trips  median width  widest width  fastest trip  width/trip  "
        "lower..upper (last)   ms each\n");
    for (const int rounds : kRoundTripCounts) {
      std::vector<long double> widths;
      long double fastest = 1e30L;
      long double ratioAtMedian = 0;
      tscrate::OffsetBounds last;
      const auto start = Clock::now();
      for (int r = 0; r < repeats; ++r) {
        const tscrate::OffsetResult result = tscrate::MeasureOffset(cpus[0], cpus[k], rounds);
        if (!result) {
          std::printf("  exchange failed: %s\n", result.Detail.c_str());
          return 1;
        }
        last = result.Value;
        widths.push_back(static_cast<long double>(last.UpperCycles - last.LowerCycles));
        fastest = std::min(fastest, static_cast<long double>(last.FastestRoundTripCycles));
      }
      const double msEach =
          std::chrono::duration<double, std::milli>(Clock::now() - start).count() / repeats;
      ratioAtMedian = Median(widths) / fastest;
      std::printf("  %11d  %12.0Lf  %12.0Lf  %12.0Lf  %10.3Lf  %8.0Lf..%-8.0Lf  %8.2f\n", rounds,
                  Median(widths), *std::max_element(widths.begin(), widths.end()), fastest,
                  ratioAtMedian, static_cast<long double>(last.LowerCycles),
                  static_cast<long double>(last.UpperCycles), msEach);
      if (rounds == tscrate::kOffsetRoundTrips && ratioAtMedian > kGoalWidthOverRoundTrip) {
        goalMet = false;
      }
    }
  }

  std::printf("\nEach CPU's rate, precise method over %.2Lf s, %d times\n", kPerCpuSeconds,
              std::min(repeats, 5));
  std::printf("  cpu          mean (Hz)  spread (ppm)  mean unc (ppm)\n");
  for (const int cpu : cpus) {
    std::vector<long double> rates;
    long double uncertaintyPpm = 0;
    const int runs = std::min(repeats, 5);
    std::string failure;
    for (int r = 0; r < runs && failure.empty(); ++r) {
      const tscrate::RateResult result = tscrate::MeasureRateOn(cpu, kPerCpuWait);
      if (!result) {
        failure = result.Detail;
        break;
      }
      rates.push_back(result.Value.Hz);
      uncertaintyPpm +=
          timebase::PartsPerMillion(result.Value.UncertaintyHz, result.Value.Hz) / runs;
    }
    if (!failure.empty()) {
      std::printf("  CPU %d: %s\n", cpu, failure.c_str());
      continue;
    }
    const timebase::SeriesSummary summary = timebase::Summarise(rates);
    std::printf("  %3d  %17.4Lf  %12.6Lf  %14.6Lf\n", cpu, summary.MeanHz, summary.DeviationPpm,
                uncertaintyPpm);
    goalMet = goalMet && uncertaintyPpm <= kGoalRatePpm;
  }
  std::printf("\nload average at end: %s\n", bench::LoadAverage().c_str());
  std::printf(
      "goal (median width <= 1.1 x fastest round trip at %d trips, each CPU's rate "
      "within 0.01 ppm in 0.25 s): %s\n",
      tscrate::kOffsetRoundTrips, goalMet ? "met" : "not met");
  return 0;
}
