// The precise method's shortest waits as they are, on a quiet machine or under a load put on it
// (bench/under-load runs this program both ways): at 1 ms, 3 ms and 10 ms, by turns, how often a
// measurement says TooBusy, and how often what it gives lies within one and two of its stated
// uncertainties of the kernel's own conversion of the counter, or where the kernel publishes none
// of the rate given (--reference) or measured first over 2 s.
// Run by hand: bench/underload LABEL [--runs N] [--reference HZ]

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/KernelConversion.h"
#include "bench/LoadAverage.h"
#include "tscrate/tscrate.h"
#include "timebase/SeriesStatistics.h"

namespace {

constexpr int kDefaultRuns = 200;
constexpr long double kWaitsSeconds[] = {0.001L, 0.003L, 0.01L};
constexpr std::chrono::nanoseconds kWaits[] = {
    std::chrono::milliseconds(1), std::chrono::milliseconds(3), std::chrono::milliseconds(10)};
constexpr std::chrono::seconds kReferenceWait{2};

struct Tally {
  std::vector<long double> hz;
  std::vector<long double> uncertaintyHz;
  int tooBusy = 0;
  int otherFailures = 0;
};

using bench::LoadAverage;

double Within(const Tally& t, long double referenceHz, long double k) {
  int inside = 0;
  for (std::size_t i = 0; i < t.hz.size(); ++i) {
    inside += std::abs(t.hz[i] - referenceHz) <= k * t.uncertaintyHz[i] ? 1 : 0;
  }
  return t.hz.empty() ? 0.0 : static_cast<double>(inside) / static_cast<double>(t.hz.size());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = kDefaultRuns;
  long double given = 0;
  bool valid = argc % 2 == 0;
  for (int i = 2; valid && i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--runs") {
      runs = std::atoi(argv[i + 1]);
    } else if (option == "--reference") {
      given = std::strtold(argv[i + 1], nullptr);
    } else {
      valid = false;
    }
  }
  if (!valid || runs < 2) {
    std::fprintf(stderr,
                 "usage: underload LABEL [--runs N] [--reference HZ]   (N at least 2, default "
                 "%d)\n",
                 kDefaultRuns);
    return 2;
  }
  const std::string label = argv[1];
  bench::KernelConversion kernel = bench::ReadKernelConversion();
  if (!kernel.CounterHz && given > 0) {
    kernel.CounterHz = given;
    kernel.Source = "given";
  } else if (!kernel.CounterHz) {
    const tscrate::RateResult reference = tscrate::MeasureRate(kReferenceWait);
    if (!reference) {
      std::fprintf(stderr, "underload: no reference: %s\n", reference.Detail.c_str());
      return 1;
    }
    kernel.CounterHz = reference.Value.Hz;
    kernel.Source = "a precise measurement of 2 s";
  }
  const std::string loadAtStart = LoadAverage();
  std::vector<Tally> tallies(std::size(kWaitsSeconds));
  for (int round = 0; round < runs; ++round) {
    for (std::size_t w = 0; w < tallies.size(); ++w) {
      const tscrate::RateResult r = tscrate::MeasureRate(kWaits[w]);
      if (r) {
        tallies[w].hz.push_back(r.Value.Hz);
        tallies[w].uncertaintyHz.push_back(r.Value.UncertaintyHz);
      } else {
        ++(r.Error == tscrate::MeasureError::TooBusy ? tallies[w].tooBusy
                                                     : tallies[w].otherFailures);
      }
    }
  }
  std::printf("%s: %d rounds, reference %.6Lf Hz (%s), load average %s at start, %s at end\n",
              label.c_str(), runs, *kernel.CounterHz, kernel.Source.c_str(), loadAtStart.c_str(),
              LoadAverage().c_str());
  std::printf("  %-8s %8s %8s %12s %12s %9s %9s\n", "wait", "TooBusy", "other", "spread ppm",
              "mean unc ppm", "in 1 unc", "in 2 unc");
  for (std::size_t w = 0; w < tallies.size(); ++w) {
    const Tally& t = tallies[w];
    long double spread = 0;
    long double meanUncertainty = 0;
    if (!t.hz.empty()) {
      spread = timebase::Summarise(t.hz).DeviationHz;
      for (const long double u : t.uncertaintyHz) {
        meanUncertainty += u / static_cast<long double>(t.uncertaintyHz.size());
      }
    }
    std::printf("  %-8Lg %7.1f%% %7.1f%% %12.4Lf %12.4Lf %8.0f%% %8.0f%%\n", kWaitsSeconds[w],
                100.0 * t.tooBusy / runs, 100.0 * t.otherFailures / runs,
                timebase::PartsPerMillion(spread, *kernel.CounterHz),
                timebase::PartsPerMillion(meanUncertainty, *kernel.CounterHz),
                100.0 * Within(t, *kernel.CounterHz, 1), 100.0 * Within(t, *kernel.CounterHz, 2));
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
