// The watch's active estimate beside --core-clock's, side by side on one CPU in one run: the
// thread held on that CPU, the two estimates alternated (their order alternating from pair to
// pair), each pair's ratio, the median and 90th percentile of |ratio - 1| and how many pairs
// agree within their stated spreads (the two middle halves of their repeats overlap). The
// watch's estimate is EstimateCoreClockOn over the length a watch of --interval S gives it, as
// the watch makes it; --core-clock's is EstimateCoreClock, as the command makes it, on the CPU
// the thread is held on. The machine's load is printed at the start and the end.
// Run by hand: bench/core-clock-agreement [--pairs N] [--cpu C] [--interval S]

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/LoadAverage.h"
#include "cli/watch/Watch.h"
#include "tscrate/tscrate.h"

namespace {

constexpr int kDefaultPairs = 20;
constexpr long double kDefaultInterval = 1.0L;

struct Spread {
  double Median = 0;
  double P90 = 0;
};

Spread SpreadOf(std::vector<double> values) {
  if (values.empty()) {
    return {};
  }
  std::sort(values.begin(), values.end());
  const auto at = [&](double q) {
    const auto index = static_cast<std::size_t>(q * static_cast<double>(values.size()));
    return values[std::min(values.size() - 1, index)];
  };
  return {at(0.5), at(0.9)};
}

std::string ModelName() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("model name", 0) == 0) {
      return line.substr(line.find(':') + 2);
    }
  }
  return "unknown";
}

bool HoldOn(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof(set), &set) == 0 && sched_getcpu() == cpu;
}

// The two middle halves overlap: the estimates agree within what each states of its spread.
bool AgreeWithin(const tscrate::CoreClock& a, const tscrate::CoreClock& b) {
  return std::max(a.LowerQuartileHz, b.LowerQuartileHz) <=
         std::min(a.UpperQuartileHz, b.UpperQuartileHz);
}

double HalfSpreadShare(const tscrate::CoreClock& clock) {
  return (clock.UpperQuartileHz - clock.LowerQuartileHz) / 2 / clock.MedianHz;
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = kDefaultPairs;
  int cpu = sched_getcpu();
  long double interval = kDefaultInterval;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--pairs") {
      pairs = std::max(1, std::atoi(argv[i + 1]));
    } else if (option == "--cpu") {
      cpu = std::atoi(argv[i + 1]);
    } else if (option == "--interval") {
      interval = std::strtold(argv[i + 1], nullptr);
    }
  }
  if (!HoldOn(cpu)) {
    std::printf("the thread cannot be held on CPU %d\n", cpu);
    return 1;
  }
  const std::chrono::nanoseconds length = cli::ActiveLengthFor(interval);
  std::printf("machine: %s, CPU %d held; load average at start: %s\n", ModelName().c_str(), cpu,
              bench::LoadAverage().c_str());
  const tscrate::RateResult rate = tscrate::MeasureRate(std::chrono::milliseconds(250));
  if (!rate) {
    std::printf("the rate cannot be measured: %s\n", rate.Detail.c_str());
    return 1;
  }
  std::printf(
      "counter %.0f Hz; the watch's estimate asked for %.3f s (a watch of --interval %.3Lg)\n\n",
      rate.Value.Hz, std::chrono::duration<double>(length).count(), interval);
  std::printf("%-5s %-11s %16s %9s %16s %9s %10s %s\n", "pair", "first", "watch Hz", "+-share",
              "--core-clock Hz", "+-share", "ratio", "agree");

  std::vector<double> deviations;
  std::vector<double> watchSeconds;
  std::vector<double> commandSeconds;
  const auto timed = [](std::vector<double>& seconds, auto estimate) {
    const auto start = std::chrono::steady_clock::now();
    tscrate::CoreClockResult result = estimate();
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return result;
  };
  const auto watchEstimate = [&] {
    return tscrate::EstimateCoreClockOn(cpu, rate.Value.Hz, length);
  };
  const auto commandEstimate = [&] { return tscrate::EstimateCoreClock(rate.Value.Hz); };
  int agreeing = 0;
  int failed = 0;
  for (int pair = 0; pair < pairs; ++pair) {
    const bool watchFirst = pair % 2 == 0;
    tscrate::CoreClockResult watch;
    tscrate::CoreClockResult command;
    if (watchFirst) {
      watch = timed(watchSeconds, watchEstimate);
      command = timed(commandSeconds, commandEstimate);
    } else {
      command = timed(commandSeconds, commandEstimate);
      watch = timed(watchSeconds, watchEstimate);
    }
    if (!watch || !command || sched_getcpu() != cpu) {
      std::printf("%-5d failed: %s%s\n", pair + 1, watch ? "" : watch.Detail.c_str(),
                  command ? "" : command.Detail.c_str());
      ++failed;
      continue;
    }
    const double ratio = watch.Value.MedianHz / command.Value.MedianHz;
    const bool agree = AgreeWithin(watch.Value, command.Value);
    deviations.push_back(std::fabs(ratio - 1));
    agreeing += agree ? 1 : 0;
    std::printf("%-5d %-11s %16.0f %9.5f %16.0f %9.5f %10.6f %s\n", pair + 1,
                watchFirst ? "watch" : "core-clock", watch.Value.MedianHz,
                HalfSpreadShare(watch.Value), command.Value.MedianHz,
                HalfSpreadShare(command.Value), ratio, agree ? "within" : "apart");
  }
  const Spread spread = SpreadOf(deviations);
  std::printf(
      "\n|ratio - 1| over %zu pairs: median %.6f, 90th percentile %.6f; %d of %zu agree "
      "within their spreads; %d failed\n",
      deviations.size(), spread.Median, spread.P90, agreeing, deviations.size(), failed);
  std::printf("wall time of an estimate, median: the watch's %.3f s, --core-clock's %.3f s\n",
              SpreadOf(watchSeconds).Median, SpreadOf(commandSeconds).Median);
  std::printf("load average at the end: %s\n", bench::LoadAverage().c_str());
  return failed == 0 ? 0 : 1;
}
