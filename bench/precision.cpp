// How tightly each way of measuring the counter's rate repeats, and whether the precise method's
// stated uncertainty holds. At waits of 1 ms, 3 ms, 10 ms, 0.1 s and 1 s it runs, by turns in
// one process so that all see the same load: the window's chained calibration (classic), the
// precise measurement, and a widely used library's estimate (see bench/Peer.h). Against the
// kernel's own conversion of the counter (bench/KernelConversion.h) it prints per wait and
// method the offset of the mean, the spread, the precise method's mean uncertainty and how many
// results lie within one and two of it, and the spread's ratio to the library's at equal wall
// time. Run by hand: bench/precision [--runs N]

#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/KernelConversion.h"
#include "bench/Peer.h"
#include "cli/Statistics.h"
#include "engine/ClockFiles.h"
#include "engine/Host.h"
#include "engine/MeasureFailure.h"
#include "engine/PreciseFrequency.h"
#include "platform/Errors.h"
#include "timebase/Timedateu.h"

namespace {

constexpr int kDefaultRuns = 100;
constexpr long double kWaitsSeconds[] = {0.001L, 0.003L, 0.01L, 0.1L, 1.0L};
// The window's first calibration of a series, whose result scales the first test.
constexpr long double kWarmUpSeconds = 0.5L;
// Goals: at equal wall time this many times tighter than the library from kGoalRatioFromSeconds
// on; at 1 s a spread of at most kGoalSpreadPpm; and the stated uncertainty holding.
constexpr long double kGoalRatio = 20.0L;
constexpr long double kGoalRatioFromSeconds = 0.003L;
constexpr long double kGoalSpreadPpm = 0.0001L;
constexpr double kGoalWithinOne = 0.60;
constexpr double kGoalWithinTwo = 0.90;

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
  long double gate = 0;
};

struct WaitRuns {
  long double wait = 0;
  Runs classic;
  Runs precise;
};

struct Figures {
  long double offsetPpm = 0;
  long double spreadPpm = 0;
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

std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one;
  std::string five;
  std::string fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

long double Ppm(long double part, long double whole) {
  return cli::PartsPerMillion(part, whole);
}

Figures FiguresOf(const Runs& runs, long double referenceHz) {
  Figures f;
  if (runs.hz.empty()) {
    return f;
  }
  const cli::SeriesSummary s = cli::Summarise(runs.hz);
  f.offsetPpm = Ppm(s.MeanHz - referenceHz, referenceHz);
  f.spreadPpm = Ppm(s.DeviationHz, referenceHz);
  f.wallMilliseconds =
      static_cast<long double>(runs.wallSeconds) * 1000.0L / static_cast<long double>(runs.timed);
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

void PrintMachine(const engine::ClockContext& context, const bench::KernelConversion& kernel) {
  utsname names{};
  uname(&names);
  std::printf("processor:    %s (%s, %ld CPUs online)\n",
              FirstLineStartingWith("/proc/cpuinfo", "model name").c_str(), names.machine,
              sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("kernel:       %s %s\n", names.sysname, names.release);
  std::printf("clock source: %s; invariant counter: %s; hypervisor: %s\n",
              context.ClockSource.c_str(), context.Cpu.InvariantCounter ? "yes" : "no",
              context.Cpu.Hypervisor ? "yes" : "no");
  if (context.KernelFrequencyHz) {
    std::printf("kernel's figure: %.0Lf Hz (%s)\n", *context.KernelFrequencyHz,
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

void Accumulate(Runs& runs, const engine::PreciseResult& r) {
  runs.hz.push_back(r.FrequencyHz);
  runs.uncertaintyHz.push_back(r.UncertaintyHz);
  runs.samplesUsed += static_cast<long double>(r.SamplesUsed);
  runs.samplesRejected += static_cast<long double>(r.SamplesRejected);
  runs.narrowest += r.NarrowestBracketCycles;
  runs.gate += r.GateCycles;
}

}  // namespace

int main(int argc, char** argv) {
  const int runsWanted = RunsWanted(argc, argv);
  try {
    engine::SystemHost counters;
    const engine::ClockContext context = counters.Context();
    const bench::KernelConversion kernel = bench::ReadKernelConversion(context.ClockSource);
    PrintMachine(context, kernel);
    const std::string peerName = bench::PeerName();

    const auto benchStart = Clock::now();
    TimeDate time;
    long double estimate = time.Calibrate(kWarmUpSeconds, kFirstGuessHz);

    std::vector<WaitRuns> all;
    Runs peer;
    for (const long double wait : kWaitsSeconds) {
      WaitRuns w;
      w.wait = wait;
      for (int i = 0; i < runsWanted; ++i) {
        auto start = Clock::now();
        estimate = time.Calibrate(wait, estimate);
        w.classic.wallSeconds += SecondsSince(start);
        ++w.classic.timed;
        w.classic.hz.push_back(estimate);

        start = Clock::now();
        try {
          Accumulate(w.precise, engine::MeasurePreciseFrequency(counters, wait));
        } catch (const engine::MeasureFailure& error) {
          ++w.precise.failures;
          std::fprintf(stderr, "precise at %Lg s: %s\n", wait, error.what());
        }
        w.precise.wallSeconds += SecondsSince(start);
        ++w.precise.timed;

        if (!peerName.empty()) {
          const std::optional<bench::PeerEstimate> library = bench::PeerEstimateHz();
          if (library) {
            peer.hz.push_back(library->Hz);
            peer.wallSeconds += library->Seconds;
            ++peer.timed;
          } else {
            ++peer.failures;
          }
        }
      }
      all.push_back(w);
      std::fprintf(stderr, "wait %Lg s done after %.0f s\n", wait, SecondsSince(benchStart));
    }
    const double totalSeconds = SecondsSince(benchStart);

    long double referenceHz = 0;
    if (kernel.CounterHz) {
      referenceHz = *kernel.CounterHz;
    } else {
      referenceHz = cli::Summarise(all.back().precise.hz).MeanHz;
      std::printf("reference:    %.4Lf Hz, the mean of the precise runs at %Lg s\n", referenceHz,
                  all.back().wait);
    }

    std::optional<Figures> peerFigures;
    if (!peer.hz.empty()) {
      peerFigures = FiguresOf(peer, referenceHz);
      std::printf(
          "\n%s's estimate, %zu runs (one a round, each in a new process): wall %.2Lf ms a run, "
          "mean - reference %+.4Lf ppm, spread %.4Lf ppm, %d failed\n",
          peerName.c_str(), peer.hz.size(), peerFigures->wallMilliseconds, peerFigures->offsetPpm,
          peerFigures->spreadPpm, peer.failures);
    } else {
      std::printf("\nno library estimate (built without it: scripts/install-bench-deps)\n");
    }
    std::printf(
        "ratio: the library's spread scaled to this wall time (as 1/time, what its two-ended "
        "measurement would reach) over this method's spread\n");

    bool ratioMet = true;
    bool coverageMet = true;
    bool spreadMet = true;
    for (const WaitRuns& w : all) {
      std::printf("\nwait %Lg s, %d rounds\n", w.wait, runsWanted);
      std::printf("  %-8s %9s %12s %12s %12s %8s %8s %9s %7s\n", "method", "wall(ms)",
                  "mean-ref ppm", "spread ppm", "mean unc ppm", "in 1 unc", "in 2 unc", "ratio",
                  "failed");
      for (const bool isPrecise : {false, true}) {
        const Runs& runs = isPrecise ? w.precise : w.classic;
        const Figures f = FiguresOf(runs, referenceHz);
        std::string ratio = "-";
        if (peerFigures && f.spreadPpm > 0) {
          const long double r = peerFigures->spreadPpm * peerFigures->wallMilliseconds /
                                f.wallMilliseconds / f.spreadPpm;
          char text[32];
          std::snprintf(text, sizeof text, "%.1Lf", r);
          ratio = text;
          if (isPrecise && w.wait >= kGoalRatioFromSeconds && r < kGoalRatio) {
            ratioMet = false;
          }
        }
        if (!isPrecise) {
          std::printf("  %-8s %9.3Lf %+12.5Lf %12.6Lf %12s %8s %8s %9s %7d\n", "classic",
                      f.wallMilliseconds, f.offsetPpm, f.spreadPpm, "-", "-", "-", ratio.c_str(),
                      runs.failures);
          continue;
        }
        long double meanUnc = 0;
        for (std::size_t i = 0; i < runs.hz.size(); ++i) {
          meanUnc += Ppm(runs.uncertaintyHz[i], runs.hz[i]);
        }
        const long double n = static_cast<long double>(std::max<std::size_t>(runs.hz.size(), 1));
        meanUnc /= n;
        const double one = Within(runs, referenceHz, 1);
        const double two = Within(runs, referenceHz, 2);
        std::printf("  %-8s %9.3Lf %+12.7Lf %12.7Lf %12.7Lf %7.0f%% %7.0f%% %9s %7d\n", "precise",
                    f.wallMilliseconds, f.offsetPpm, f.spreadPpm, meanUnc, one * 100, two * 100,
                    ratio.c_str(), runs.failures);
        std::printf(
            "           samples used %.0Lf, skipped by the gate %.1Lf, narrowest bracket %.1Lf "
            "cycles, gate %.1Lf cycles (means a run)\n",
            runs.samplesUsed / n, runs.samplesRejected / n, runs.narrowest / n, runs.gate / n);
        coverageMet = coverageMet && one >= kGoalWithinOne && two >= kGoalWithinTwo;
        if (w.wait == 1.0L) {
          spreadMet = f.spreadPpm <= kGoalSpreadPpm;
        }
      }
    }
    std::printf("\nload average at end: %s; total wall time %.1f s\n", LoadAverage().c_str(),
                totalSeconds);
    std::printf(
        "goal: precise >= %.0Lfx tighter than the library at equal wall time from %Lg s: %s\n",
        kGoalRatio, kGoalRatioFromSeconds,
        peerFigures ? (ratioMet ? "met" : "NOT met") : "not measured");
    std::printf("goal: precise spread at 1 s <= %Lg ppm: %s\n", kGoalSpreadPpm,
                spreadMet ? "met" : "NOT met");
    std::printf("goal: >= %.0f%% within 1 uncertainty and >= %.0f%% within 2 at every wait: %s%s\n",
                kGoalWithinOne * 100, kGoalWithinTwo * 100, coverageMet ? "met" : "NOT met",
                kernel.CounterHz ? "" : " (against the mean of a run, not an independent figure)");
  } catch (const platform::Error& error) {
    std::fprintf(stderr, "precision: %s\n", error.what());
    return 1;
  }
  return 0;
}
