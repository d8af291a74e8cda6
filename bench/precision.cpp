// How tightly each way of measuring the counter's rate repeats, and whether the precise method's
// stated uncertainty holds. At waits of 1 ms, 3 ms, 10 ms, 0.1 s and 1 s it runs, by turns in
// one process so that all see the same load, one of each a round: the window's classic series
// (the time base's chain of calibrations), the precise method as users call it (libtscrate's
// MeasureRate with its default settings), and a widely used library's estimate (see
// bench/Peer.h). Against the kernel's own conversion of the counter (bench/KernelConversion.h)
// it prints per wait and method each run's error in ppm in the order run, then the median and
// the 90th percentile of the error's size, the mean error, the spread, and for the precise
// method the mean stated uncertainty and how many results lie within one and two of it; and the
// spread's ratio to the library's at equal wall time. The median and the 90th percentile keep
// one quiet or one noisy minute from passing for a method's figure.
// Run by hand: bench/precision [--runs N]

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/KernelConversion.h"
#include "bench/LoadAverage.h"
#include "bench/Peer.h"
#include "tscrate/ClockContext.h"
#include "tscrate/RateMeasurement.h"
#include "platform/Errors.h"
#include "timebase/ClassicSeries.h"
#include "timebase/SeriesStatistics.h"
#include "timebase/Timedateu.h"

namespace {

constexpr int kDefaultRuns = 100;
constexpr long double kWaitsSeconds[] = {0.001L, 0.003L, 0.01L, 0.1L, 1.0L};
// Goals: at equal wall time this many times tighter than the library from kGoalRatioFromSeconds
// on; at 1 s a spread of at most kGoalSpreadPpm; and the stated uncertainty holding.
constexpr long double kGoalRatio = 20.0L;
constexpr long double kGoalRatioFromSeconds = 0.003L;
constexpr long double kGoalSpreadPpm = 0.0001L;
constexpr double kGoalWithinOne = 0.60;
constexpr double kGoalWithinTwo = 0.90;
constexpr double kUpperShare = 0.9;  // the percentile printed beside the median
constexpr int kErrorsPerLine = 10;

using Clock = std::chrono::steady_clock;

struct Runs {
  std::vector<long double> hz;
  std::vector<long double> uncertaintyHz;  // precise only
  double wallSeconds = 0;
  int timed = 0;  // runs whose time is in wallSeconds (a failed run's too, where it is known)
  int failures = 0;
  long double samplesUsed = 0;
  long double samplesRejected = 0;
  long double narrowest = 0;
};

struct WaitRuns {
  long double wait = 0;
  Runs classic;
  Runs precise;
  Runs peer;
};

struct Figures {
  std::vector<long double> errorsPpm;  // each run's, in the order run
  long double medianPpm = 0;           // of the errors' sizes
  long double upperPpm = 0;            // their kUpperShare percentile
  long double offsetPpm = 0;           // the mean error
  long double spreadPpm = 0;           // population standard deviation, in ppm of the reference
  long double wallMilliseconds = 0;
};

std::string FirstLineStartingWith(const char* path, const std::string& prefix) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(prefix, 0) == 0) {
      return line.substr(line.find(':') + 2);
    }
  }
  return "(not readable)";
}

using bench::LoadAverage;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::chrono::nanoseconds WaitOf(long double seconds) {
  return std::chrono::nanoseconds(std::llround(seconds * 1.0e9L));
}

long double Ppm(long double part, long double whole) {
  return timebase::PartsPerMillion(part, whole);
}

// The median of values; they must not be empty.
long double Median(std::vector<long double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The smallest value that at least `share` of the values do not exceed (the nearest rank); they
// must not be empty.
long double Percentile(std::vector<long double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

Figures FiguresOf(const Runs& runs, long double referenceHz) {
  Figures f;
  if (runs.timed > 0) {
    f.wallMilliseconds =
        static_cast<long double>(runs.wallSeconds) * 1000.0L / static_cast<long double>(runs.timed);
  }
  if (runs.hz.empty()) {
    return f;
  }
  std::vector<long double> sizes;
  for (const long double hz : runs.hz) {
    f.errorsPpm.push_back(Ppm(hz - referenceHz, referenceHz));
    sizes.push_back(std::abs(f.errorsPpm.back()));
  }
  f.medianPpm = Median(sizes);
  f.upperPpm = Percentile(sizes, kUpperShare);
  const timebase::SeriesSummary s = timebase::Summarise(runs.hz);
  f.offsetPpm = Ppm(s.MeanHz - referenceHz, referenceHz);
  f.spreadPpm = Ppm(s.DeviationHz, referenceHz);
  return f;
}

// Share of results within k of their own uncertainty from the reference.
double Within(const Runs& runs, long double referenceHz, long double k) {
  int inside = 0;
  for (std::size_t i = 0; i < runs.hz.size(); ++i) {
    if (std::abs(runs.hz[i] - referenceHz) <= k * runs.uncertaintyHz[i]) {
      ++inside;
    }
  }
  return runs.hz.empty() ? 0.0 : static_cast<double>(inside) / static_cast<double>(runs.hz.size());
}

int RunsWanted(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--runs") {
    const int n = std::atoi(argv[2]);
    if (n >= 2) {
      return n;
    }
  }
  if (argc != 1) {
    std::fprintf(stderr, "usage: precision [--runs N]   (N at least 2, default %d)\n",
                 kDefaultRuns);
    std::exit(2);
  }
  return kDefaultRuns;
}

void PrintMachine(const tscrate::ClockContext& context, const bench::KernelConversion& kernel) {
  utsname names{};
  uname(&names);
  std::printf("processor:    %s (%s, %ld CPUs online)\n",
              FirstLineStartingWith("/proc/cpuinfo", "model name").c_str(), names.machine,
              sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("kernel:       %s %s\n", names.sysname, names.release);
  std::printf("clock source: %s; invariant counter: %s; hypervisor: %s\n",
              context.ClockSource.c_str(), context.InvariantCounter ? "yes" : "no",
              context.Hypervisor ? "yes" : "no");
  if (context.KernelFrequencyAvailable) {
    std::printf("kernel's figure: %.0f Hz (%s)\n", context.KernelFrequencyHz,
                context.KernelFrequencySource.c_str());
  }
  if (kernel.CounterHz) {
    std::printf("reference:    %.4Lf Hz, the kernel's conversion (%s)\n", *kernel.CounterHz,
                kernel.Source.c_str());
  } else {
    std::printf("reference:    kernel's conversion not readable (%s)\n", kernel.Source.c_str());
  }
  std::printf("load average at start: %s\n", LoadAverage().c_str());
}

// One precise measurement as a user makes it: MeasureRate with the default settings.
void MeasurePrecise(Runs& runs, long double wait) {
  const auto start = Clock::now();
  const tscrate::RateResult result = tscrate::MeasureRate(WaitOf(wait));
  runs.wallSeconds += SecondsSince(start);
  ++runs.timed;
  if (!result) {
    ++runs.failures;
    std::fprintf(stderr, "precise at %Lg s: %s\n", wait, result.Detail.c_str());
    return;
  }
  const tscrate::Rate& r = result.Value;
  runs.hz.push_back(r.Hz);
  runs.uncertaintyHz.push_back(r.UncertaintyHz);
  runs.samplesUsed += static_cast<long double>(r.SamplesUsed);
  runs.samplesRejected += static_cast<long double>(r.SamplesRejected);
  runs.narrowest += r.NarrowestBracketCycles;
}

void MeasurePeer(Runs& runs) {
  const std::optional<bench::PeerEstimate> library = bench::PeerEstimateHz();
  if (!library) {
    ++runs.failures;
    return;
  }
  runs.hz.push_back(library->Hz);
  runs.wallSeconds += library->Seconds;
  ++runs.timed;
}

// The library's spread at equal wall time over this method's; none without the library.
std::optional<long double> RatioOf(const std::optional<Figures>& peer, const Figures& f) {
  if (!peer || peer->spreadPpm <= 0 || f.spreadPpm <= 0 || f.wallMilliseconds <= 0) {
    return std::nullopt;
  }
  return peer->spreadPpm * peer->wallMilliseconds / f.wallMilliseconds / f.spreadPpm;
}

std::string RatioText(const std::optional<long double>& ratio) {
  if (!ratio) {
    return "-";
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1Lf", *ratio);
  return text;
}

void PrintErrors(const char* method, const Figures& f) {
  std::printf("  %s, each run's error in ppm, in the order run:\n", method);
  for (std::size_t i = 0; i < f.errorsPpm.size(); ++i) {
    std::printf("%s%+10.3Lg", i % kErrorsPerLine == 0 ? "   " : " ", f.errorsPpm[i]);
    if (i % kErrorsPerLine == kErrorsPerLine - 1 || i + 1 == f.errorsPpm.size()) {
      std::printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int runsWanted = RunsWanted(argc, argv);
  try {
    const tscrate::ClockContext context = tscrate::ReadClockContext();
    const bench::KernelConversion kernel = bench::ReadKernelConversion();
    PrintMachine(context, kernel);
    const std::string peerName = bench::PeerName();

    const auto benchStart = Clock::now();
    TimeDate time;
    if (!time.HasPerformanceCounter()) {
      throw platform::Error("the classic series needs CLOCK_MONOTONIC_RAW");
    }
    long double estimate = timebase::ClassicWarmUp(time);

    // Each round: one classic test, then one precise measurement, then one library estimate. The
    // classic chain runs on from one wait to the next, as the window's would.
    std::vector<WaitRuns> all;
    for (const long double wait : kWaitsSeconds) {
      WaitRuns w;
      w.wait = wait;
      Clock::time_point classicStart;
      timebase::ClassicSeriesEvents round;
      round.TestStarting = [&classicStart](int) { classicStart = Clock::now(); };
      round.TestFinished = [&](int, long double hz) {
        w.classic.wallSeconds += SecondsSince(classicStart);
        ++w.classic.timed;
        w.classic.hz.push_back(hz);
        MeasurePrecise(w.precise, wait);
        if (!peerName.empty()) {
          MeasurePeer(w.peer);
        }
      };
      estimate = timebase::RunClassicTests(time, estimate, wait, runsWanted, round);
      all.push_back(w);
      std::fprintf(stderr, "wait %Lg s done after %.0f s, load %s\n", wait,
                   SecondsSince(benchStart), LoadAverage().c_str());
    }
    const double totalSeconds = SecondsSince(benchStart);

    long double referenceHz = 0;
    if (kernel.CounterHz) {
      referenceHz = *kernel.CounterHz;
    } else {
      if (all.back().precise.hz.empty()) {
        throw platform::Error(
            "no reference: the kernel's conversion is not readable and every "
            "precise run at the longest wait failed");
      }
      // The median, not the mean: a few runs disturbed by the load would pull the mean away
      // from where the undisturbed ones agree.
      referenceHz = Median(all.back().precise.hz);
      std::printf("reference:    %.4Lf Hz, the median of the precise runs at %Lg s\n", referenceHz,
                  all.back().wait);
    }

    if (peerName.empty()) {
      std::printf("\nno library estimate (built without it: scripts/install-bench-deps)\n");
    } else {
      std::printf(
          "\n%s: the library's estimate, one a round, each in a new process; its wall time is "
          "its call's alone\n",
          peerName.c_str());
    }
    std::printf(
        "|err|: the size of a run's error against the reference; median and 90th percentile "
        "over the rounds\n"
        "ratio: the library's spread at this wait, scaled to this wall time (as 1/time, what its "
        "two-ended measurement would reach), over this method's spread\n");

    bool ratioMet = true;
    bool coverageMet = true;
    bool spreadMet = true;
    bool peerMeasured = false;
    for (const WaitRuns& w : all) {
      std::optional<Figures> peerFigures;
      if (!w.peer.hz.empty()) {
        peerFigures = FiguresOf(w.peer, referenceHz);
        peerMeasured = true;
      }
      const Figures classic = FiguresOf(w.classic, referenceHz);
      const Figures precise = FiguresOf(w.precise, referenceHz);
      std::printf("\nwait %Lg s, %d rounds\n", w.wait, runsWanted);
      std::printf("  %-8s %9s %11s %11s %12s %11s %12s %8s %8s %7s %6s\n", "method", "wall(ms)",
                  "median|err|", "p90 |err|", "mean err", "spread", "mean unc", "in 1 unc",
                  "in 2 unc", "ratio", "failed");
      std::printf("  %-8s %9s %11s %11s %12s %11s %12s\n", "", "", "ppm", "ppm", "ppm", "ppm",
                  "ppm");
      std::printf("  %-8s %9.3Lf %11.5Lf %11.5Lf %+12.5Lf %11.5Lf %12s %8s %8s %7s %6d\n",
                  "classic", classic.wallMilliseconds, classic.medianPpm, classic.upperPpm,
                  classic.offsetPpm, classic.spreadPpm, "-", "-", "-",
                  RatioText(RatioOf(peerFigures, classic)).c_str(), w.classic.failures);

      const Runs& runs = w.precise;
      long double meanUnc = 0;
      for (std::size_t i = 0; i < runs.hz.size(); ++i) {
        meanUnc += Ppm(runs.uncertaintyHz[i], runs.hz[i]);
      }
      const long double n = static_cast<long double>(std::max<std::size_t>(runs.hz.size(), 1));
      meanUnc /= n;
      const double one = Within(runs, referenceHz, 1);
      const double two = Within(runs, referenceHz, 2);
      const std::optional<long double> ratio = RatioOf(peerFigures, precise);
      std::printf(
          "  %-8s %9.3Lf %11.7Lf %11.7Lf %+12.7Lf %11.7Lf %12.7Lf %7.0f%% %7.0f%% %7s %6d\n",
          "precise", precise.wallMilliseconds, precise.medianPpm, precise.upperPpm,
          precise.offsetPpm, precise.spreadPpm, meanUnc, one * 100, two * 100,
          RatioText(ratio).c_str(), runs.failures);
      if (peerFigures) {
        std::printf("  %-8s %9.3Lf %11.5Lf %11.5Lf %+12.5Lf %11.5Lf %12s %8s %8s %7s %6d\n",
                    peerName.c_str(), peerFigures->wallMilliseconds, peerFigures->medianPpm,
                    peerFigures->upperPpm, peerFigures->offsetPpm, peerFigures->spreadPpm, "-", "-",
                    "-", "1.0", w.peer.failures);
      }
      // The gate (GateCycles of the engine's result) is not in the public Rate, so it is no
      // longer printed: the rejected brackets are those wider than twice the narrowest at the
      // start of the wait, which the narrowest of the whole wait only bounds from below.
      std::printf(
          "  precise: samples used %.0Lf, rejected %.1Lf, narrowest bracket %.1Lf cycles "
          "(means a run)\n",
          runs.samplesUsed / n, runs.samplesRejected / n, runs.narrowest / n);
      PrintErrors("classic", classic);
      PrintErrors("precise", precise);
      if (peerFigures) {
        PrintErrors(peerName.c_str(), *peerFigures);
      }

      if (ratio && w.wait >= kGoalRatioFromSeconds && *ratio < kGoalRatio) {
        ratioMet = false;
      }
      coverageMet = coverageMet && one >= kGoalWithinOne && two >= kGoalWithinTwo;
      if (w.wait == 1.0L) {
        spreadMet = precise.spreadPpm <= kGoalSpreadPpm;
      }
    }
    std::printf("\nload average at end: %s; total wall time %.1f s\n", LoadAverage().c_str(),
                totalSeconds);
    std::printf(
        "goal: precise >= %.0Lfx tighter than the library at equal wall time from %Lg s: %s\n",
        kGoalRatio, kGoalRatioFromSeconds,
        peerMeasured ? (ratioMet ? "met" : "NOT met") : "not measured");
    std::printf("goal: precise spread at 1 s <= %Lg ppm: %s\n", kGoalSpreadPpm,
                spreadMet ? "met" : "NOT met");
    std::printf(
        "goal: >= %.0f%% within 1 uncertainty and >= %.0f%% within 2 at every wait: %s%s\n",
        kGoalWithinOne * 100, kGoalWithinTwo * 100, coverageMet ? "met" : "NOT met",
        kernel.CounterHz ? "" : " (against the median of a run, not an independent figure)");
  } catch (const platform::Error& error) {
    std::fprintf(stderr, "precision: %s\n", error.what());
    return 1;
  }
  return 0;
}
