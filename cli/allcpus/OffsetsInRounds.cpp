// Each CPU's counter against the first CPU's, in rounds of exchanges at once.

#include <map>
#include <string>

#include "cli/allcpus/AllCpusStages.h"
#include "cli/allcpus/OffsetPlan.h"

namespace cli {

namespace {

// Why a CPU's exchange gave no bounds, with the failure checked against the online list.
std::string NoBoundsReason(OnlineList& online, int cpu, const tscrate::OffsetResult& result) {
  return WentOffline(online, cpu, result.Error, std::chrono::milliseconds::zero())
             ? kOfflineReason
             : FailureText(result);
}

}  // namespace

void MeasureOffsets(const AllCpusSettings& settings, const std::vector<int>& cpus,
                    OnlineList& online, AllCpusFindings& findings) {
  const int first = findings.FirstCpu;
  std::vector<int> others;
  std::map<int, std::string> reasons;
  for (const int cpu : cpus) {
    if (cpu == first) {
      continue;
    }
    if (online.Has(cpu)) {
      others.push_back(cpu);
    } else {
      reasons[cpu] = kOfflineReason;
    }
  }
  const auto total = static_cast<int>(cpus.size()) - 1;  // the first CPU is among them
  if (total <= 0) {
    return;
  }
  StageProgress progress(settings.Progress, AllCpusStage::Offsets, total);
  progress.Done(total - static_cast<int>(others.size()));  // the offline ones
  OffsetPlan plan(first, others);
  progress.Round(0, plan.RoundsLeftAtBest());
  for (std::vector<OffsetPair> pairs = plan.NextRound(); !pairs.empty(); pairs = plan.NextRound()) {
    std::vector<tscrate::OffsetResult> results(pairs.size());
    std::vector<Task> tasks;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      tasks.emplace_back([&, i] {
        results[i] = tscrate::MeasureOffset(pairs[i].Relay, pairs[i].Cpu, settings.RoundTrips);
        if (results[i]) {
          progress.Done();
        }
      });
    }
    settings.Run(tasks, progress.Ticker());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const OffsetPair& pair = pairs[i];
      if (results[i]) {
        plan.Compared(pair, results[i].Value);
        reasons.erase(pair.Cpu);
        continue;
      }
      online.Reread();
      if (pair.Relay != first && !online.Has(pair.Relay)) {
        plan.RelayLost(pair);  // the CPU is compared through another
      } else {
        reasons[pair.Cpu] = NoBoundsReason(online, pair.Cpu, results[i]);
        progress.Done();
      }
    }
    progress.Round(plan.RoundsSoFar(), plan.RoundsSoFar() + plan.RoundsLeftAtBest());
  }
  for (const int cpu : plan.Waiting()) {
    reasons[cpu] = "no CPU was left to compare its counter through";
  }
  findings.OffsetRounds = plan.RoundsSoFar();

  // Bounds through other CPUs that say the counters differ get the direct exchange's verdict.
  const std::vector<int> rechecks = plan.Rechecks();
  const int rounds = findings.OffsetRounds + static_cast<int>(rechecks.size());
  for (const int cpu : rechecks) {
    const tscrate::OffsetResult result = tscrate::MeasureOffset(first, cpu, settings.RoundTrips);
    if (result) {
      plan.Rechecked(cpu, result.Value);  // otherwise the composed bounds stand
    }
    ++findings.DirectRechecks;
    progress.Round(findings.OffsetRounds + findings.DirectRechecks, rounds);
  }

  for (const int cpu : cpus) {
    if (cpu == first) {
      continue;
    }
    CpuOffset offset;
    offset.Cpu = cpu;
    const auto tie = plan.Ties().find(cpu);
    if (tie != plan.Ties().end()) {
      offset.Bounds = tie->second.Bounds;
      offset.ComparedWith = tie->second.ComparedWith;
      offset.Through = tie->second.Through;
    } else {
      offset.Unavailable = reasons[cpu];
    }
    findings.Offsets.push_back(offset);
  }
}

}  // namespace cli
