// What libtscrate's calls cost: a counter read (plain and fenced) and a conversion of cycles to
// nanoseconds and back, per call, through the public headers alone, as a program using the library
// sees them. Each figure is the fastest of several rounds of many calls (the load of a shared
// machine only ever adds), with the median beside it. Then the fenced read with and without the
// CPU's number, alone and as the two ends of a clock read's bracket, in alternating rounds so that
// a change of load falls on both: the median and the 90th percentile of the rounds. Run by hand:
// bench/library

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "tscrate/tscrate.h"

namespace {

constexpr int kRounds = 9;
constexpr std::uint64_t kCalls = 20000000;

// Keeps a result alive without costing more than a store.
volatile std::uint64_t sink = 0;

std::string FirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) {
      return line.substr(line.find(':') + 2);
    }
  }
  return "unknown";
}

// Nanoseconds per call of body(i) over kCalls calls: the fastest round and the median.
template <typename Body>
void Report(const char* name, Body body) {
  std::vector<double> perCall;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t accumulated = 0;
    for (std::uint64_t i = 0; i < kCalls; ++i) {
      accumulated += body(i, accumulated);
    }
    const auto end = std::chrono::steady_clock::now();
    sink = accumulated;
    perCall.push_back(std::chrono::duration<double, std::nano>(end - start).count() /
                      static_cast<double>(kCalls));
  }
  std::sort(perCall.begin(), perCall.end());
  std::printf("%-44s %8.2f %8.2f\n", name, perCall.front(), perCall[perCall.size() / 2]);
}

constexpr int kAlternatingRounds = 41;
constexpr std::uint64_t kAlternatingCalls = 2000000;

struct Spread {
  double Median = 0;
  double Percentile90 = 0;
};

Spread Percentiles(std::vector<double> perCall) {
  std::sort(perCall.begin(), perCall.end());
  return {perCall[perCall.size() / 2], perCall[perCall.size() * 9 / 10]};
}

template <typename Body>
double NanosecondsPerCall(Body body) {
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t accumulated = 0;
  for (std::uint64_t i = 0; i < kAlternatingCalls; ++i) {
    accumulated += body();
  }
  const auto end = std::chrono::steady_clock::now();
  sink = accumulated;
  return std::chrono::duration<double, std::nano>(end - start).count() /
         static_cast<double>(kAlternatingCalls);
}

// Rounds of first and second taken in turn: the median and 90th percentile of each.
template <typename First, typename Second>
void CompareAlternating(const char* firstName, First first, const char* secondName, Second second) {
  std::vector<double> a;
  std::vector<double> b;
  for (int round = 0; round < kAlternatingRounds; ++round) {
    a.push_back(NanosecondsPerCall(first));
    b.push_back(NanosecondsPerCall(second));
  }
  const Spread sa = Percentiles(a);
  const Spread sb = Percentiles(b);
  std::printf("%-44s %8.2f %8.2f\n", firstName, sa.Median, sa.Percentile90);
  std::printf("%-44s %8.2f %8.2f\n", secondName, sb.Median, sb.Percentile90);
}

std::uint64_t ClockNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_RAW, &now);
  return static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace

int main() {
  using namespace std::chrono_literals;
  std::printf(
      "libtscrate %s; processor %s; clock source %s\n", tscrate::LibraryVersionText(),
      CpuModel().c_str(),
      FirstLine("/sys/devices/system/clocksource/clocksource0/current_clocksource").c_str());
  std::printf("load average at start: %s\n", FirstLine("/proc/loadavg").c_str());

  const tscrate::RateResult measured = tscrate::MeasureRate(100ms);
  const double rateHz = measured ? measured.Value.Hz : 3.0e9;
  const std::optional<tscrate::CounterClock> clock = tscrate::CounterClock::FromRate(rateHz);
  if (!clock) {
    std::fprintf(stderr, "No clock for %.3f Hz\n", rateHz);
    return 1;
  }
  std::printf("rate %.3f Hz (%s)\n\n", rateHz,
              measured ? "measured" : tscrate::Describe(measured.Error));
  std::printf("%-44s %8s %8s\n", "call", "min ns", "median");

  // Independent calls: how many a program can make back to back.
  Report("CyclesToNanoseconds, independent calls",
         [&](std::uint64_t i, std::uint64_t) { return clock->CyclesToNanoseconds(i * 7919); });
  Report("NanosecondsToCycles, independent calls",
         [&](std::uint64_t i, std::uint64_t) { return clock->NanosecondsToCycles(i * 7919); });
  // Each call waits for the one before: the time from a count to its nanoseconds.
  Report("CyclesToNanoseconds, each on the last result",
         [&](std::uint64_t i, std::uint64_t last) { return clock->CyclesToNanoseconds(last + i); });
  Report("Read (rdtsc)",
         [](std::uint64_t, std::uint64_t) { return tscrate::CounterClock::Read(); });
  Report("ReadFenced (lfence; rdtsc; lfence)",
         [](std::uint64_t, std::uint64_t) { return tscrate::CounterClock::ReadFenced(); });
  Report("for scale: steady_clock::now()", [](std::uint64_t, std::uint64_t) {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  });

  std::printf("\n%-44s %8s %8s\n", "alternating rounds", "median", "p90");
  int cpu = 0;
  CompareAlternating(
      "ReadFenced (lfence; rdtsc; lfence)", [] { return tscrate::CounterClock::ReadFenced(); },
      "ReadFencedWithCpu (rdtscp; lfence)",
      [&cpu] {
        return tscrate::CounterClock::ReadFencedWithCpu(cpu) + static_cast<unsigned>(cpu);
      });
  CompareAlternating(
      "bracket: ReadFenced, clock, ReadFenced",
      [] {
        const std::uint64_t before = tscrate::CounterClock::ReadFenced();
        const std::uint64_t now = ClockNanoseconds();
        return tscrate::CounterClock::ReadFenced() - before + now;
      },
      "bracket: ReadFenced, clock, ReadFencedWithCpu",
      [&cpu] {
        const std::uint64_t before = tscrate::CounterClock::ReadFenced();
        const std::uint64_t now = ClockNanoseconds();
        return tscrate::CounterClock::ReadFencedWithCpu(cpu) - before + now +
               static_cast<unsigned>(cpu);
      });

  std::printf("\nload average at end: %s\n", FirstLine("/proc/loadavg").c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}
