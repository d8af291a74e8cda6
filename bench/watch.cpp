// What --watch costs the machine it watches, through the command's own parts: its CPU time per
// interval (the process's CPU clock, the sleeps between intervals left out) and its resident
// memory as the intervals add up, for each report, on 512 scripted CPUs in 8 groups, and on this
// machine's own CPUs through libtscrate's sampler (the active estimate left out: it is a load
// stated in --help, not the watch's own cost). The reports write to /dev/null, the metrics to a
// file in the temporary folder. The machine's load is printed at the start and the end.
// Run by hand: bench/watch [--intervals N]

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/LoadAverage.h"
#include "cli/watch/TableLayout.h"
#include "cli/watch/Watch.h"
#include "cli/watch/WatchReport.h"
#include "tscrate/tscrate.h"

namespace {

constexpr long long kDefaultIntervals = 100000;
constexpr int kScriptedCpus = 512;
constexpr int kScriptedGroups = 8;

double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The resident set in KiB, from /proc/self/statm.
long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The live table's lines for a 160 x 50 terminal, drawn nowhere: what the table costs but for
// ncurses' own output.
class TableLinesOnly : public cli::WatchReport {
 public:
  void Begin(const cli::WatchPlan& plan) override { plan_ = &plan; }
  void Interval(const cli::WatchInterval& interval,
                const cli::WatchStatistics& statistics) override {
    lines_ = cli::TableLines(*plan_, interval, statistics, {160, 50, true});
  }
  void Notice(const std::string&) override {}
  void End(const cli::WatchStatistics&) override {}

 private:
  const cli::WatchPlan* plan_ = nullptr;
  std::vector<std::string> lines_;
};

struct Costs {
  double MicrosecondsPerInterval = 0;
  long ResidentAtFirstThousand = 0;
  long ResidentAtEnd = 0;
};

// The watch of plan for intervals, its samples from sample, no time spent waiting.
Costs Measure(const cli::WatchPlan& plan, long long intervals, cli::WatchReport& report,
              const cli::WatchMachine& base) {
  cli::WatchMachine machine = base;
  auto now = std::chrono::steady_clock::time_point{};
  long long sampled = 0;
  Costs costs;
  machine.Now = [&now] { return now; };
  machine.WallNow = [] { return std::chrono::system_clock::now(); };
  machine.Sleep = [&now](std::chrono::nanoseconds wait) { now += wait; };
  machine.StopAsked = [] { return false; };
  const auto sample = base.Sample;
  machine.Sample = [&](std::vector<tscrate::CoreClockReading>& readings) {
    if (++sampled == 1000) {
      costs.ResidentAtFirstThousand = ResidentKiB();
    }
    return sample(readings);
  };
  cli::WatchPlan counted = plan;
  counted.Count = intervals;
  const double start = ProcessSeconds();
  cli::WatchCoreClocks(counted, machine, report);
  costs.MicrosecondsPerInterval = (ProcessSeconds() - start) / static_cast<double>(intervals) * 1e6;
  costs.ResidentAtEnd = ResidentKiB();
  return costs;
}

cli::WatchMachine Scripted(cli::WatchPlan& plan) {
  std::vector<int> cpus;
  std::vector<tscrate::CoreGroup> groups(kScriptedGroups);
  for (int cpu = 0; cpu < kScriptedCpus; ++cpu) {
    cpus.push_back(cpu);
    const int group = cpu / (kScriptedCpus / kScriptedGroups);
    groups[static_cast<std::size_t>(group)].Cpus.push_back(cpu);
    groups[static_cast<std::size_t>(group)].Key = "capacity_" + std::to_string(1024 - group * 64);
    groups[static_cast<std::size_t>(group)].Name = "capacity " + std::to_string(1024 - group * 64);
  }
  tscrate::CoreTypes types;
  types.Groups = groups;
  types.Basis = "cpu_capacity";
  plan = cli::PlanFor(cpus, types);
  plan.IntervalSeconds = 1;
  plan.CounterHz = 2.6e9;
  cli::WatchMachine machine;
  auto step = std::make_shared<long long>(0);
  machine.Sample = [step](std::vector<tscrate::CoreClockReading>& readings) {
    readings.resize(kScriptedCpus);
    ++*step;
    for (int cpu = 0; cpu < kScriptedCpus; ++cpu) {
      tscrate::CoreClockReading& reading = readings[static_cast<std::size_t>(cpu)];
      reading.Cpu = cpu;
      reading.Source = tscrate::CoreClockSource::MsrPmu;
      reading.State = tscrate::CoreClockState::Clock;
      const double hz = 1.0e9 + static_cast<double>((cpu * 7919 + *step * 104729) % 3000) * 1.0e6;
      reading.Effective = tscrate::ClockFigure{hz * 0.6, 2.0e5};
      reading.Busy = tscrate::ClockFigure{hz, 3.0e5};
      reading.Share = tscrate::BusyShare{0.6, 1e-4};
      reading.IntervalSeconds = 1;
    }
    return tscrate::MeasureError::None;
  };
  machine.TakeNotices = [] { return std::vector<tscrate::CoreClockNotice>{}; };
  machine.Estimate = [](int, double, std::chrono::nanoseconds) {
    return tscrate::CoreClockResult{};
  };
  return machine;
}

void PrintRow(const char* machine, const char* report, long long intervals, const Costs& costs) {
  std::printf("%-28s %-12s %9lld %12.1f %10.4f %10ld %10ld\n", machine, report, intervals,
              costs.MicrosecondsPerInterval, costs.MicrosecondsPerInterval / 1e6 * 100,
              costs.ResidentAtFirstThousand, costs.ResidentAtEnd);
}

}  // namespace

int main(int argc, char** argv) {
  long long intervals = kDefaultIntervals;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--intervals") {
      intervals = std::atoll(argv[i + 1]);
    }
  }
  std::printf("load average at the start: %s\n", bench::LoadAverage().c_str());
  std::printf("%-28s %-12s %9s %12s %10s %10s %10s\n", "CPUs", "report", "intervals", "us/interval",
              "% of a CPU", "RSS@1000", "RSS@end");
  std::printf("%-28s %-12s %9s %12s %10s %10s %10s\n", "", "", "", "", "at 1 s", "KiB", "KiB");
  std::ofstream null("/dev/null");
  const std::string metrics =
      (std::filesystem::temp_directory_path() / "bench-watch-cores.prom").string();
  const std::vector<std::pair<const char*, std::function<std::unique_ptr<cli::WatchReport>()>>>
      reports = {
          {"csv", [&] { return cli::CreateCsvRecords(null, null); }},
          {"jsonl", [&] { return cli::CreateJsonLines(null, null); }},
          {"table lines", [] { return std::make_unique<TableLinesOnly>(); }},
          {"openmetrics", [&] { return cli::CreateMetricsFile(metrics, null); }},
      };
  cli::WatchPlan plan;
  const cli::WatchMachine scripted = Scripted(plan);
  for (const auto& [name, create] : reports) {
    // The metrics file is written to the disk and renamed every interval: fewer of them.
    const long long count = std::string(name) == "openmetrics" ? intervals / 10 : intervals;
    const std::unique_ptr<cli::WatchReport> report = create();
    PrintRow("512 scripted, 8 groups", name, count, Measure(plan, count, *report, scripted));
  }
  std::filesystem::remove(metrics);

  const tscrate::RateResult rate = tscrate::MeasureRate(std::chrono::milliseconds(250));
  tscrate::CoreClockSettings settings;
  settings.CounterHz = rate.Value.Hz;
  tscrate::CoreClockSamplerResult started = tscrate::CoreClockSampler::Start(settings);
  if (rate && started) {
    tscrate::CoreClockSampler& sampler = started.Value;
    cli::WatchPlan own = cli::PlanFor(sampler.Cpus(), tscrate::ReadCoreTypes());
    own.IntervalSeconds = 1;
    own.CounterHz = rate.Value.Hz;
    cli::WatchMachine machine;
    machine.Sample = [&sampler](std::vector<tscrate::CoreClockReading>& readings) {
      return sampler.Sample(readings);
    };
    machine.TakeNotices = [&sampler] { return sampler.TakeNotices(); };
    // The active estimate is the load --help states, not the watch's own cost.
    machine.Estimate = [](int, double, std::chrono::nanoseconds) {
      tscrate::CoreClockResult none;
      none.Error = tscrate::MeasureError::Failed;
      return none;
    };
    const std::string label = std::to_string(own.Cpus.size()) + " of this machine (" +
                              tscrate::SourceKey(sampler.SourceOf(own.Cpus.front())) + ")";
    const long long count = intervals / 10;
    auto report = cli::CreateJsonLines(null, null);
    PrintRow(label.c_str(), "jsonl", count, Measure(own, count, *report, machine));
  }
  std::printf("load average at the end: %s\n", bench::LoadAverage().c_str());
  return 0;
}
