// What tscrate's clocks cost and how far they stray from the system's clocks, beside the clocks
// a program would otherwise use. Run by hand:
//   bench/clock [seconds of the error run, default 60; 0: the cost alone]
//
// Cost: rounds of 1000 calls of each clock, the clocks interleaved round by round so that a
// change of the machine's load falls on all alike; per call, the median and the 90th percentile
// of the rounds, and of each round's ratio to clock_gettime(CLOCK_MONOTONIC) and to the plain
// counter read with a multiply, taken in the same round. "rdtsc + double multiply" is the
// arithmetic of the header-only TSC clocks (a plain counter read and one floating-point
// multiply-add), written here from their description.
//
// Fresh processes (not on Windows):
//   bench/clock --fresh [processes, default 30] [--stop]
// runs fresh copies of itself one after another, each timing its first now() and then reading
// steady_clock between two reads of CLOCK_MONOTONIC for a second. --stop freezes each copy with
// SIGSTOP and thaws it with SIGCONT at random for its first second (stops of 10 to 90 ms, 0 to
// 200 ms apart), and lets it read for 1.5 s. Under a CPU quota, run it inside the cgroup: the
// copies start there.
//
// Error: every 10 ms, CLOCK_MONOTONIC (and CLOCK_REALTIME; on Windows the performance counter and
// GetSystemTimePreciseAsFileTime) read between two readings of ours; of
// twenty such brackets the tightest counts, and ours minus the clock is taken at its middle, to
// within half its width. The largest and the 99th percentile of |error| over the run.

#include "tscrate/Platform.h"

#if TSCRATE_WINDOWS
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/LoadAverage.h"
#include "tscrate/tscrate.h"

#if defined(CPUFREQ_BENCH_ABSEIL)
#include "absl/time/clock.h"
#endif

namespace {

using namespace std::chrono_literals;

volatile std::int64_t sink = 0;

// The system's clocks that ours follow: CLOCK_MONOTONIC and CLOCK_REALTIME, or on Windows the
// performance counter and GetSystemTimePreciseAsFileTime.
#if TSCRATE_WINDOWS
enum ClockId { kMonotonic, kRealtime };
constexpr const char* kMonotonicName = "QueryPerformanceCounter";
constexpr const char* kRealtimeName = "GetSystemTimePreciseAsFileTime";

std::int64_t Nanoseconds(ClockId clock) {
  if (clock == kMonotonic) {
    static const std::int64_t hz = [] {
      LARGE_INTEGER frequency{};
      QueryPerformanceFrequency(&frequency);
      return frequency.QuadPart;
    }();
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    return count.QuadPart / hz * 1000000000 + count.QuadPart % hz * 1000000000 / hz;
  }
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const auto ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  return (ticks - 116444736000000000) * 100;
}
#else
using ClockId = clockid_t;
constexpr ClockId kMonotonic = CLOCK_MONOTONIC;
constexpr ClockId kRealtime = CLOCK_REALTIME;
constexpr const char* kMonotonicName = "clock_gettime(CLOCK_MONOTONIC)";
constexpr const char* kRealtimeName = "clock_gettime(CLOCK_REALTIME)";

std::int64_t Nanoseconds(ClockId clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
#endif

using bench::LoadAverage;

struct Contender {
  const char* Name;
  std::int64_t (*Read)();
  std::vector<double> PerCall = {};
};

double RdtscScale = 0;  // nanoseconds per cycle, for the stand-in below
std::int64_t StandInBaseCounter = 0;
std::int64_t StandInBaseNanoseconds = 0;

// A plain counter read and the conversion of the header-only TSC clocks: the cycles since a base,
// as a signed integer, times nanoseconds per cycle in a double, plus the base's nanoseconds.
std::int64_t ReadStandIn() {
  const auto counter = static_cast<std::int64_t>(__builtin_ia32_rdtsc());
  return StandInBaseNanoseconds +
         static_cast<std::int64_t>(static_cast<double>(counter - StandInBaseCounter) * RdtscScale);
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

void MeasureCost(std::vector<Contender>& contenders) {
  constexpr int kRounds = 2000;
  constexpr int kCalls = 1000;
  for (int round = 0; round < kRounds; ++round) {
    for (Contender& contender : contenders) {
      const std::uint64_t start = tscrate::CounterClock::ReadFenced();
      std::uint64_t accumulated = 0;  // wraps: only kept from being optimized away
      for (int i = 0; i < kCalls; ++i) {
        accumulated += static_cast<std::uint64_t>(contender.Read());
      }
      const std::uint64_t end = tscrate::CounterClock::ReadFenced();
      sink = static_cast<std::int64_t>(accumulated);
      contender.PerCall.push_back(static_cast<double>(end - start) * RdtscScale / kCalls);
    }
  }
}

struct ErrorRun {
  std::vector<double> Steady;
  std::vector<double> Relaxed;
  std::vector<double> System;
  double WidestHalf = 0;
};

// An interrupt or a preemption inside a bracket widens it and moves its middle: of this many,
// the tightest counts.
constexpr int kBrackets = 20;

template <typename Ours>
double TightestError(Ours ours, ClockId clock, double& half) {
  double best = 0;
  std::int64_t narrowest = INT64_MAX;
  for (int attempt = 0; attempt < kBrackets; ++attempt) {
    const std::int64_t before = ours();
    const std::int64_t theirs = Nanoseconds(clock);
    const std::int64_t after = ours();
    if (after - before < narrowest) {
      narrowest = after - before;
      best = static_cast<double>(before - theirs) + static_cast<double>(after - before) / 2;
    }
  }
  half = static_cast<double>(narrowest) / 2;
  return best;
}

ErrorRun MeasureError(int seconds) {
  ErrorRun run;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    double half = 0;
    run.Steady.push_back(std::fabs(TightestError(
        [] { return tscrate::steady_clock::now().time_since_epoch().count(); }, kMonotonic, half)));
    run.WidestHalf = std::max(run.WidestHalf, half);
    run.Relaxed.push_back(std::fabs(TightestError(
        [] { return tscrate::relaxed_steady_clock::now().time_since_epoch().count(); }, kMonotonic,
        half)));
    run.WidestHalf = std::max(run.WidestHalf, half);
    run.System.push_back(std::fabs(TightestError(
        [] { return tscrate::system_clock::now().time_since_epoch().count(); }, kRealtime, half)));
    run.WidestHalf = std::max(run.WidestHalf, half);
    std::this_thread::sleep_for(10ms);
  }
  return run;
}

#if !TSCRATE_WINDOWS
// One fresh process's life: the first now()'s time (given), then a second of brackets. Prints
// "first_ns worst_first_100ms_ns worst_later_ns readings_back brackets".
int RunLife(std::int64_t firstNanoseconds, std::int64_t firstReading, std::int64_t life) {
  constexpr std::int64_t kWidest = 150;
  constexpr std::int64_t kFirstTenth = 100000000;
  std::int64_t worstFirst = 0;
  std::int64_t worstLater = 0;
  std::int64_t back = 0;
  std::int64_t brackets = 0;
  std::int64_t previous = firstReading;
  const std::int64_t start = Nanoseconds(kMonotonic);
  for (;;) {
    const std::int64_t before = Nanoseconds(kMonotonic);
    const std::int64_t reading = tscrate::steady_clock::now().time_since_epoch().count();
    const std::int64_t after = Nanoseconds(kMonotonic);
    back += reading < previous ? 1 : 0;
    previous = reading;
    if (before - start >= life) {
      break;
    }
    if (after - before > kWidest) {
      continue;
    }
    ++brackets;
    const std::int64_t beyond = std::max<std::int64_t>({before - reading, reading - after, 0});
    std::int64_t& worst = before - start < kFirstTenth ? worstFirst : worstLater;
    worst = std::max(worst, beyond);
  }
  const tscrate::ClockVerdict verdict = tscrate::ReadClockVerdict();
  std::printf("%lld %lld %lld %lld %lld %d\n", static_cast<long long>(firstNanoseconds),
              static_cast<long long>(worstFirst), static_cast<long long>(worstLater),
              static_cast<long long>(back), static_cast<long long>(brackets),
              verdict.Trusted ? 1 : 0);
  return 0;
}

// SIGSTOP and SIGCONT at random for the child's first second.
void StopAtRandom(pid_t child, std::uint64_t& state) {
  const auto draw = [&state](std::int64_t lowest, std::int64_t highest) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return std::chrono::milliseconds(
        lowest +
        static_cast<std::int64_t>(state % static_cast<std::uint64_t>(highest - lowest + 1)));
  };
  const auto end = std::chrono::steady_clock::now() + 1s;
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(draw(0, 200));
    kill(child, SIGSTOP);
    std::this_thread::sleep_for(draw(10, 90));
    kill(child, SIGCONT);
  }
}

// Runs processes fresh copies of this program one after another and sums up their lives.
int RunFresh(const char* program, int processes, bool stop) {
  struct Life {
    double FirstMilliseconds = 0;
    double WorstFirst = 0;
    double WorstLater = 0;
    long long Back = 0;
    bool Trusted = false;
  };
  std::uint64_t stopState = 88172645463325252ULL;
  std::vector<Life> lives;
  const std::string loadBefore = LoadAverage();
  for (int i = 0; i < processes; ++i) {
    int ends[2];
    if (pipe(ends) != 0) {
      return 1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    // Through the path it was started by, not /proc/self/exe: a run with /proc hidden (the kernel's
    // files out of reach, the clocks' start measured) needs it too.
    std::string self(program);
    char mode[] = "--life";
    char life[] = "1000";
    char longLife[] = "1500";
    char* childArgs[] = {self.data(), mode, stop ? longLife : life, nullptr};
    pid_t child = 0;
    // Each copy in a process group of its own: stopped in this one, it would be hung up (SIGHUP)
    // should the group lose its shell meanwhile, as a background job's does.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned =
        posix_spawn(&child, self.c_str(), &actions, &attributes, childArgs, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned == 0 && stop) {
      StopAtRandom(child, stopState);
    }
    std::string text;
    char buffer[256];
    for (ssize_t got = 0; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || status != 0) {
      std::fprintf(stderr, "a fresh process failed (wait status %#x)\n",
                   static_cast<unsigned>(status));
      return 1;
    }
    long long first = 0, worstFirst = 0, worstLater = 0, back = 0, brackets = 0;
    int trusted = 0;
    if (std::sscanf(text.c_str(), "%lld %lld %lld %lld %lld %d", &first, &worstFirst, &worstLater,
                    &back, &brackets, &trusted) != 6) {
      return 1;
    }
    lives.push_back(Life{static_cast<double>(first) / 1e6, static_cast<double>(worstFirst),
                         static_cast<double>(worstLater), back, trusted != 0});
  }
  std::vector<double> firsts, worstFirsts, worstLaters;
  long long back = 0;
  int within50 = 0;
  int refused = 0;
  for (const Life& life : lives) {
    refused += life.Trusted ? 0 : 1;
    firsts.push_back(life.FirstMilliseconds);
    worstFirsts.push_back(life.WorstFirst);
    worstLaters.push_back(life.WorstLater);
    back += life.Back;
    within50 += life.WorstFirst <= 50 && life.WorstLater <= 50 ? 1 : 0;
  }
  std::printf("%d fresh processes%s (load %s before, %s after)\n", processes,
              stop ? ", stopped and continued at random" : "", loadBefore.c_str(),
              LoadAverage().c_str());
  std::printf("first now() after main began, ms: median %.3f, p90 %.3f, largest %.3f\n",
              Percentile(firsts, 0.5), Percentile(firsts, 0.9), Percentile(firsts, 1.0));
  std::printf("beyond the bracket, first 100 ms, ns: median %.0f, p90 %.0f, largest %.0f\n",
              Percentile(worstFirsts, 0.5), Percentile(worstFirsts, 0.9),
              Percentile(worstFirsts, 1.0));
  std::printf("beyond the bracket, 100 ms to %s s, ns: median %.0f, p90 %.0f, largest %.0f\n",
              stop ? "1.5" : "1", Percentile(worstLaters, 0.5), Percentile(worstLaters, 0.9),
              Percentile(worstLaters, 1.0));
  std::printf(
      "processes within 50 ns throughout: %d of %d; readings back: %lld; counter refused "
      "(the system's clock read): %d\n",
      within50, processes, back, refused);
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t programStart = Nanoseconds(kMonotonic);
  const auto first = tscrate::steady_clock::now();
  const std::int64_t firstReturned = Nanoseconds(kMonotonic);
#if !TSCRATE_WINDOWS
  if (argc > 2 && std::string(argv[1]) == "--life") {
    return RunLife(firstReturned - programStart, first.time_since_epoch().count(),
                   std::atoll(argv[2]) * 1000000);
  }
  if (argc > 1 && std::string(argv[1]) == "--fresh") {
    const bool stop = std::string(argv[argc - 1]) == "--stop";
    return RunFresh(
        argv[0],
        argc > 2 && std::string(argv[2]) != "--stop" ? std::max(1, std::atoi(argv[2])) : 30, stop);
  }
#endif
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;

  std::printf("first now(): returned %.3f ms after main began (reading %lld ns)\n",
              static_cast<double>(firstReturned - programStart) / 1e6,
              static_cast<long long>(first.time_since_epoch().count()));
  std::this_thread::sleep_for(1500ms);  // the background's checks
  const tscrate::ClockVerdict verdict = tscrate::ReadClockVerdict();
  std::printf("verdict: %s%s, rate %.3f Hz, starting figure from %s\n",
              verdict.Trusted ? "trusted" : "refused", verdict.Complete ? "" : " (checks pending)",
              verdict.RateHz, verdict.StartingRateSource.c_str());
  for (const tscrate::ClockCheck& check : verdict.Checks) {
    std::printf("  %-13s %s  %s\n", check.Key.c_str(), check.Passed ? "pass" : "FAIL",
                check.Detail.c_str());
  }
  RdtscScale = 1.0e9 / (verdict.RateHz > 0 ? verdict.RateHz : 1.0e9);
  StandInBaseCounter = static_cast<std::int64_t>(__builtin_ia32_rdtsc());
  StandInBaseNanoseconds = Nanoseconds(kMonotonic);

  std::vector<Contender> contenders = {
    {"tscrate::steady_clock::now",
     [] {
       return static_cast<std::int64_t>(tscrate::steady_clock::now().time_since_epoch().count());
     }},
    {"tscrate::relaxed_steady_clock::now",
     [] {
       return static_cast<std::int64_t>(
           tscrate::relaxed_steady_clock::now().time_since_epoch().count());
     }},
    {"tscrate::system_clock::now",
     [] {
       return static_cast<std::int64_t>(tscrate::system_clock::now().time_since_epoch().count());
     }},
    {kMonotonicName, [] { return Nanoseconds(kMonotonic); }},
    {kRealtimeName, [] { return Nanoseconds(kRealtime); }},
    {"std::chrono::steady_clock::now",
     [] {
       return static_cast<std::int64_t>(
           std::chrono::steady_clock::now().time_since_epoch().count());
     }},
    {"rdtsc + double multiply", ReadStandIn},
#if defined(CPUFREQ_BENCH_ABSEIL)
    {"absl::GetCurrentTimeNanos", [] { return absl::GetCurrentTimeNanos(); }},
#endif
  };
  const std::string loadBefore = LoadAverage();
  MeasureCost(contenders);
  std::printf("\ncost per call, ns (load %s before, %s after)\n", loadBefore.c_str(),
              LoadAverage().c_str());
  const auto ratios = [&](const Contender& contender, const char* reference) {
    const auto found = std::find_if(contenders.begin(), contenders.end(), [&](const Contender& c) {
      return std::string(c.Name) == reference;
    });
    std::vector<double> perRound;
    for (std::size_t round = 0; round < contender.PerCall.size(); ++round) {
      perRound.push_back(contender.PerCall[round] / found->PerCall[round]);
    }
    return perRound;
  };
  std::printf("%-36s %8s %8s   %-17s %-17s\n", "", "median", "p90", "/ system's monotonic",
              "/ rdtsc + multiply");
  for (const Contender& contender : contenders) {
    const std::vector<double> toClock = ratios(contender, kMonotonicName);
    const std::vector<double> toPlain = ratios(contender, "rdtsc + double multiply");
    std::printf("%-36s %8.2f %8.2f   %6.2f (%6.2f)   %6.2f (%6.2f)\n", contender.Name,
                Percentile(contender.PerCall, 0.5), Percentile(contender.PerCall, 0.9),
                Percentile(toClock, 0.5), Percentile(toClock, 0.9), Percentile(toPlain, 0.5),
                Percentile(toPlain, 0.9));
  }

  if (seconds <= 0) {
    return 0;
  }
  const std::string errorLoad = LoadAverage();
  const ErrorRun run = MeasureError(seconds);
  std::printf(
      "\nerror against the system's clocks over %d s, every 10 ms, %zu samples (load %s "
      "before, %s after; brackets resolve to %.0f ns at worst)\n",
      seconds, run.Steady.size(), errorLoad.c_str(), LoadAverage().c_str(), run.WidestHalf);
  std::printf("%-34s %8s %8s %8s\n", "|ours - clock|, ns", "median", "p99", "largest");
  std::printf("steady_clock and relaxed_steady_clock against %s, system_clock against %s\n",
              kMonotonicName, kRealtimeName);
  std::printf("%-34s %8.1f %8.1f %8.1f\n", "steady_clock", Percentile(run.Steady, 0.5),
              Percentile(run.Steady, 0.99), Percentile(run.Steady, 1.0));
  std::printf("%-34s %8.1f %8.1f %8.1f\n", "relaxed_steady_clock", Percentile(run.Relaxed, 0.5),
              Percentile(run.Relaxed, 0.99), Percentile(run.Relaxed, 1.0));
  std::printf("%-34s %8.1f %8.1f %8.1f\n", "system_clock", Percentile(run.System, 0.5),
              Percentile(run.System, 0.99), Percentile(run.System, 1.0));
  return 0;
}
