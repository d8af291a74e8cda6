// How tightly each method measures the counter's rate: for waits of 0.01, 0.1 and 1 s, repeated
// runs of the window's chained calibration and of the precise measurement, interleaved so that
// both see the same load. Prints the mean, the spread in ppm, the deviation between the methods
// and the wall time. Run by hand on a quiet machine: bench/precision [--repeats N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Statistics.h"
#include "platform/ClockContext.h"
#include "platform/Errors.h"
#include "platform/PreciseCounters.h"
#include "timebase/PreciseFrequency.h"
#include "timebase/Timedateu.h"

namespace {

constexpr int kDefaultRepeats = 30;
constexpr long double kWaitsSeconds[] = {0.01L, 0.1L, 1.0L};
// The window's first calibration of a series, whose result scales the first test.
constexpr long double kWarmUpSeconds = 0.5L;
// What the precise method is meant to reach on this class of machine.
constexpr long double kGoalSpreadPpmAtOneSecond = 0.01L;
constexpr long double kGoalRatio = 20.0L;

using Clock = std::chrono::steady_clock;

struct MethodRuns {
  std::vector<long double> results;
  double wallSeconds = 0;
  long double uncertaintyPpmSum = 0;  // precise only
  int rejected = 0;                   // precise only
};

std::string FirstLineStartingWith(const char* path, const std::string& prefix) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(prefix, 0) == 0) {
      return line;
    }
  }
  return "(not readable)";
}

std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one;
  std::string five;
  std::string fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

void PrintMachine() {
  const platform::ClockContext context =
      platform::ReadClockContext("/", platform::ReadCpuDeclarations());
  std::printf("%s\n", FirstLineStartingWith("/proc/cpuinfo", "model name").c_str());
  std::printf("clock source: %s; invariant counter: %s; hypervisor: %s\n",
              context.ClockSource.c_str(), context.Cpu.InvariantCounter ? "yes" : "no",
              context.Cpu.Hypervisor ? "yes" : "no");
  if (context.KernelFrequencyHz) {
    std::printf("kernel's figure: %.0Lf Hz (%s)\n", *context.KernelFrequencyHz,
                context.KernelFrequencySource.c_str());
  }
  std::printf("load average at start: %s\n\n", LoadAverage().c_str());
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void PrintRow(const char* name, const MethodRuns& runs, const cli::SeriesSummary& s) {
  std::printf("  %-8s %22.4Lf %14.6Lf", name, s.MeanHz, s.DeviationPpm);
  if (runs.uncertaintyPpmSum > 0 || runs.rejected > 0) {
    std::printf(" %14.6Lf %9d",
                runs.uncertaintyPpmSum / static_cast<long double>(runs.results.size()),
                runs.rejected);
  } else {
    std::printf(" %14s %9s", "-", "-");
  }
  std::printf(" %9.2f\n", runs.wallSeconds);
}

int Repeats(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--repeats") {
    const int n = std::atoi(argv[2]);
    if (n >= 2) {
      return n;
    }
  }
  if (argc != 1) {
    std::fprintf(stderr, "usage: precision [--repeats N]   (N at least 2, default %d)\n",
                 kDefaultRepeats);
    std::exit(2);
  }
  return kDefaultRepeats;
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = Repeats(argc, argv);
  try {
    PrintMachine();
    const auto benchStart = Clock::now();
    TimeDate time;
    platform::SystemPreciseCounters counters;
    long double estimate = time.Calibrate(kWarmUpSeconds, kFirstGuessHz);

    bool goalMet = true;
    for (const long double wait : kWaitsSeconds) {
      MethodRuns classic;
      MethodRuns precise;
      for (int i = 0; i < repeats; ++i) {
        auto start = Clock::now();
        estimate = time.Calibrate(wait, estimate);
        classic.wallSeconds += SecondsSince(start);
        classic.results.push_back(estimate);

        start = Clock::now();
        const timebase::PreciseResult r = timebase::MeasurePreciseFrequency(counters, wait);
        precise.wallSeconds += SecondsSince(start);
        precise.results.push_back(r.FrequencyHz);
        precise.uncertaintyPpmSum += cli::PartsPerMillion(r.UncertaintyHz, r.FrequencyHz);
        precise.rejected += r.SamplesRejected;
      }
      const cli::SeriesSummary c = cli::Summarise(classic.results);
      const cli::SeriesSummary p = cli::Summarise(precise.results);
      std::printf("wait %Lg s, %d runs of each method\n", wait, repeats);
      std::printf("  %-8s %22s %14s %14s %9s %9s\n", "method", "mean (Hz)", "spread (ppm)",
                  "mean unc (ppm)", "rejected", "wall (s)");
      PrintRow("classic", classic, c);
      PrintRow("precise", precise, p);
      const long double ratio = c.DeviationPpm / p.DeviationPpm;
      std::printf("  precise - classic: %+.4Lf ppm of the classic mean; spread ratio %.1Lf\n\n",
                  cli::PartsPerMillion(p.MeanHz - c.MeanHz, c.MeanHz), ratio);
      goalMet = goalMet && ratio >= kGoalRatio;
      if (wait == 1.0L) {
        goalMet = goalMet && p.DeviationPpm <= kGoalSpreadPpmAtOneSecond;
      }
    }
    std::printf("load average at end: %s; total wall time %.1f s\n", LoadAverage().c_str(),
                SecondsSince(benchStart));
    std::printf(
        "goal (precise spread at 1 s <= %.2Lf ppm, >= %.0Lfx tighter than classic at "
        "every wait): %s\n",
        kGoalSpreadPpmAtOneSecond, kGoalRatio, goalMet ? "met" : "not met");
  } catch (const platform::Error& error) {
    std::fprintf(stderr, "precision: %s\n", error.what());
    return 1;
  }
  return 0;
}
