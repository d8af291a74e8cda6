// --all-cpus one CPU after another against all at once, side by side in one run: the two
// schedules interleaved (their order alternating from run to run), each CPU's rate and stated
// uncertainty under both, how far the two rates lie apart against their uncertainties, each
// stage's wall time, and the offsets' bounds composed in rounds against a direct exchange of
// each CPU with the first. The machine's load is printed at the start and the end.
// Run by hand: bench/all-cpus [--runs N] [--seconds S]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/LoadAverage.h"
#include "cli/allcpus/AllCpus.h"
#include "tscrate/tscrate.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kDefaultRuns = 10;
constexpr long double kDefaultSeconds = 0.1L;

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

// One schedule's figures over all runs.
struct Schedule {
  Schedule(const char* name, cli::RunTasks run) : Name(name), Run(std::move(run)) {}
  const char* Name;
  cli::RunTasks Run;
  std::map<int, std::vector<double>> Hz;           // by CPU, a run each
  std::map<int, std::vector<double>> Uncertainty;  // by CPU
  int Failed = 0;
  int MeasuredAgain = 0;
  std::vector<double> RatesMs;
  std::vector<double> OffsetsMs;
  std::vector<cli::AllCpusFindings> Findings;
};

void MeasureWith(Schedule& schedule, long double seconds, long double meanHz) {
  cli::AllCpusSettings settings;
  settings.Seconds = seconds;
  settings.MeanHz = meanHz;
  settings.Run = schedule.Run;
  const auto start = Clock::now();
  std::optional<Clock::time_point> offsetsStart;
  settings.Progress = [&](const cli::AllCpusProgress& step) {
    if (step.Stage == cli::AllCpusStage::Offsets && !offsetsStart) {
      offsetsStart = Clock::now();
    }
  };
  cli::AllCpusFindings findings = cli::MeasureAllCpus(settings);
  const auto end = Clock::now();
  const auto ratesEnd = offsetsStart.value_or(end);
  schedule.RatesMs.push_back(Milliseconds(ratesEnd - start).count());
  schedule.MeasuredAgain += findings.RatesMeasuredAgain;
  schedule.OffsetsMs.push_back(Milliseconds(end - ratesEnd).count());
  for (const cli::CpuRate& rate : findings.Rates) {
    if (rate.Result) {
      schedule.Hz[rate.Cpu].push_back(rate.Result->Hz);
      schedule.Uncertainty[rate.Cpu].push_back(rate.Result->UncertaintyHz);
    } else if (rate.Unavailable != cli::kNotAllowedReason) {
      ++schedule.Failed;
    }
  }
  schedule.Findings.push_back(std::move(findings));
}

// "agree", "ahead", "behind" or "crossed": what a verdict on the bounds says.
const char* Kind(const tscrate::OffsetBounds& b) {
  if (b.LowerCycles > b.UpperCycles) {
    return "crossed";
  }
  if (b.LowerCycles > 0) {
    return "ahead";
  }
  return b.UpperCycles < 0 ? "behind" : "agree";
}

double Width(const tscrate::OffsetBounds& b) {
  return static_cast<double>(b.UpperCycles - b.LowerCycles);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = kDefaultRuns;
  long double seconds = kDefaultSeconds;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--runs") {
      runs = std::max(1, std::atoi(argv[i + 1]));
    } else if (option == "--seconds") {
      seconds = std::strtold(argv[i + 1], nullptr);
    }
  }
  const std::vector<int> cpus = tscrate::AllowedCpus();
  std::printf("machine: %s, %zu CPUs to use; load average at start: %s\n", ModelName().c_str(),
              cpus.size(), bench::LoadAverage().c_str());
  const tscrate::RateResult nominal = tscrate::MeasureRate(std::chrono::milliseconds(100));
  if (!nominal) {
    std::printf("the rate cannot be measured: %s\n", nominal.Detail.c_str());
    return 1;
  }
  const long double meanHz = nominal.Value.Hz;

  Schedule inTurn{"in turn", cli::RunInTurn};
  Schedule atOnce{"at once", cli::RunAtOnce};
  // The direct exchange of each CPU with the first, one after another, as a reference.
  std::map<int, std::vector<tscrate::OffsetBounds>> direct;
  std::vector<double> directMs;
  for (int run = 0; run < runs; ++run) {
    Schedule& firstSchedule = run % 2 == 0 ? inTurn : atOnce;
    Schedule& secondSchedule = run % 2 == 0 ? atOnce : inTurn;
    MeasureWith(firstSchedule, seconds, meanHz);
    MeasureWith(secondSchedule, seconds, meanHz);
    const int first = atOnce.Findings.back().FirstCpu;
    const auto start = Clock::now();
    for (const int cpu : cpus) {
      if (cpu != first) {
        const tscrate::OffsetResult result = tscrate::MeasureOffset(first, cpu);
        if (result) {
          direct[cpu].push_back(result.Value);
        }
      }
    }
    directMs.push_back(Milliseconds(Clock::now() - start).count());
  }

  std::printf("\n%d runs of %.3Lf s per CPU, the schedules' order alternating\n", runs, seconds);
  std::printf(
      "  cpu  in turn: median Hz  unc Hz   at once: median Hz  unc Hz   |diff|/unc "
      "median  p90\n");
  std::vector<double> normalized;
  std::vector<double> uncertaintyRatios;  // at once over in turn, paired by run and CPU
  for (const int cpu : cpus) {
    const auto& a = inTurn.Hz[cpu];
    const auto& b = atOnce.Hz[cpu];
    std::vector<double> diffs;
    // The runs in which both schedules measured the CPU, paired in order.
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
      const double u = std::hypot(inTurn.Uncertainty[cpu][i], atOnce.Uncertainty[cpu][i]);
      diffs.push_back(std::fabs(a[i] - b[i]) / u);
      uncertaintyRatios.push_back(atOnce.Uncertainty[cpu][i] / inTurn.Uncertainty[cpu][i]);
    }
    normalized.insert(normalized.end(), diffs.begin(), diffs.end());
    const Spread d = SpreadOf(diffs);
    std::printf("  %3d  %18.2f %7.2f   %18.2f %7.2f   %6.2f %6.2f\n", cpu, SpreadOf(a).Median,
                SpreadOf(inTurn.Uncertainty[cpu]).Median, SpreadOf(b).Median,
                SpreadOf(atOnce.Uncertainty[cpu]).Median, d.Median, d.P90);
  }
  for (const Schedule* s : {&inTurn, &atOnce}) {
    std::vector<double> all;
    for (const auto& entry : s->Uncertainty) {
      all.insert(all.end(), entry.second.begin(), entry.second.end());
    }
    const Spread u = SpreadOf(all);
    const Spread rates = SpreadOf(s->RatesMs);
    const Spread offsets = SpreadOf(s->OffsetsMs);
    std::printf(
        "%s: stated uncertainty median %.2f Hz, p90 %.2f Hz; %d CPU measurements failed, %d "
        "measured again; rates %.1f ms (p90 %.1f), offsets %.1f ms (p90 %.1f)\n",
        s->Name, u.Median, u.P90, s->Failed, s->MeasuredAgain, rates.Median, rates.P90,
        offsets.Median, offsets.P90);
  }
  const Spread ratio = SpreadOf(uncertaintyRatios);
  std::printf(
      "each CPU's stated uncertainty at once over in turn, same run: median %.2f, p90 %.2f\n",
      ratio.Median, ratio.P90);
  const auto within =
      std::count_if(normalized.begin(), normalized.end(), [](double d) { return d <= 2.0; });
  std::printf("the two rates within twice their combined uncertainty: %ld of %zu pairs\n",
              static_cast<long>(within), normalized.size());

  std::printf("\nOffsets at once (composed in rounds) against a direct exchange with CPU %d\n",
              atOnce.Findings.back().FirstCpu);
  std::map<std::size_t, std::vector<double>> ratioByHops;
  std::vector<double> directWidths;
  std::vector<double> composedWidths;
  int overlapping = 0;
  int sameKind = 0;
  int compared = 0;
  for (std::size_t run = 0; run < atOnce.Findings.size(); ++run) {
    for (const cli::CpuOffset& offset : atOnce.Findings[run].Offsets) {
      const auto found = direct.find(offset.Cpu);
      if (!offset.Bounds || found == direct.end() || found->second.size() <= run) {
        continue;
      }
      const tscrate::OffsetBounds& d = found->second[run];
      const tscrate::OffsetBounds& c = *offset.Bounds;
      ++compared;
      directWidths.push_back(Width(d));
      composedWidths.push_back(Width(c));
      ratioByHops[offset.Through.size() + 1].push_back(Width(c) / Width(d));
      overlapping += c.LowerCycles <= d.UpperCycles && d.LowerCycles <= c.UpperCycles ? 1 : 0;
      sameKind += std::string(Kind(c)) == Kind(d) ? 1 : 0;
    }
  }
  const Spread dw = SpreadOf(directWidths);
  const Spread cw = SpreadOf(composedWidths);
  std::printf("  width in cycles: direct median %.0f p90 %.0f; at once median %.0f p90 %.0f\n",
              dw.Median, dw.P90, cw.Median, cw.P90);
  for (const auto& [hops, ratios] : ratioByHops) {
    const Spread r = SpreadOf(ratios);
    std::printf(
        "  %zu exchange(s) on the path: width over the direct width median %.2f, p90 "
        "%.2f (%zu)\n",
        hops, r.Median, r.P90, ratios.size());
  }
  std::printf("  bounds overlapping the direct ones: %d of %d; the same verdict: %d of %d\n",
              overlapping, compared, sameKind, compared);
  const Spread dm = SpreadOf(directMs);
  std::printf("  the direct exchanges one after another: %.1f ms (p90 %.1f)\n", dm.Median, dm.P90);
  std::printf("load average at end: %s\n", bench::LoadAverage().c_str());
  return 0;
}
