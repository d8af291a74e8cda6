// Every CPU's rate, measured at once: a thread held on each CPU for the same wait.

#include <algorithm>

#include "cli/allcpus/AllCpusStages.h"
#include "cli/base/Spread.h"

namespace cli {

namespace {

// What a CPU's measurement came to, its failure checked against the online list.
CpuRate RateOf(OnlineList& online, int cpu, const tscrate::RateResult& result,
               std::chrono::milliseconds grace) {
  CpuRate rate;
  rate.Cpu = cpu;
  if (!result) {
    rate.WentOffline = WentOffline(online, cpu, result.Error, grace);
    rate.Unavailable = rate.WentOffline ? kOfflineReason : FailureText(result);
    return rate;
  }
  rate.Result = result.Value;
  return rate;
}

}  // namespace

void MeasureRates(const AllCpusSettings& settings, const std::vector<int>& listed,
                  const std::vector<int>& cpus, OnlineList& online, AllCpusFindings& findings) {
  std::vector<int> measured;
  for (const int cpu : cpus) {
    if (online.Has(cpu)) {
      measured.push_back(cpu);
    }
  }
  StageProgress progress(settings.Progress, AllCpusStage::Rates, static_cast<int>(cpus.size()));
  const std::chrono::duration<double> wait(static_cast<double>(settings.Seconds));
  std::vector<tscrate::RateResult> results(measured.size());
  const auto measure = [&](std::size_t i) {
    results[i] = tscrate::MeasureRateOn(measured[i], WaitOf(settings.Seconds));
  };
  std::vector<Task> tasks;
  for (std::size_t i = 0; i < measured.size(); ++i) {
    tasks.emplace_back([&, i] {
      measure(i);
      progress.Done();
    });
  }
  // The CPUs found offline are done at once.
  progress.Done(static_cast<int>(cpus.size() - measured.size()));
  progress.Round(0, 1, wait);
  settings.Run(tasks, progress.Ticker());
  // With every CPU busy measuring, whatever else runs must take a CPU from a measurement, which
  // then may be too disturbed to give a rate: those CPUs are measured once more, together, while
  // the others rest.
  std::vector<Task> again;
  std::vector<bool> measuredAgain(measured.size(), false);
  for (std::size_t i = 0; i < measured.size(); ++i) {
    if (results[i].Error == tscrate::MeasureError::TooBusy) {
      again.emplace_back([&, i] { measure(i); });
      measuredAgain[i] = true;
    }
  }
  findings.RatesMeasuredAgain = static_cast<int>(again.size());
  const int rounds = again.empty() ? 1 : 2;
  if (!again.empty()) {
    progress.Round(1, rounds, wait);
    settings.Run(again, progress.Ticker());
  }
  progress.Round(rounds, rounds);

  std::vector<long double> rates;
  for (const int cpu : listed) {
    const auto at = std::find(measured.begin(), measured.end(), cpu);
    CpuRate rate;
    rate.Cpu = cpu;
    if (at != measured.end()) {
      const auto i = static_cast<std::size_t>(at - measured.begin());
      rate = RateOf(online, cpu, results[i], settings.OfflineGrace);
      rate.MeasuredAgain = measuredAgain[i];
    } else if (!online.Has(cpu)) {
      rate.Unavailable = kOfflineReason;
    } else {
      rate.Unavailable = kNotAllowedReason;
    }
    if (rate.Result) {
      rates.push_back(rate.Result->Hz);
    }
    findings.Rates.push_back(rate);
  }
  if (HasSpread(rates.size())) {
    findings.Spread = timebase::Summarise(rates);
  }
}

}  // namespace cli
