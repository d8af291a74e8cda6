#include "cli/AllCpus.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <sstream>
#include <thread>

#include "cli/Numbers.h"
#include "cli/OffsetPlan.h"
#include "cli/ReportUnits.h"
#include "cli/Spread.h"
#include "platform/Errors.h"
#include "platform/FloatChecks.h"

namespace cli {

namespace {

bool Listed(const std::vector<int>& cpus, int cpu) {
  return std::binary_search(cpus.begin(), cpus.end(), cpu);
}

// The kernel's online list, read once for the run and again only when a measurement on a CPU
// fails: whether that CPU went offline meanwhile is then the question.
class OnlineList {
 public:
  OnlineList() : cpus_(cpufreq::OnlineCpus()) {}
  // Whether the kernel runs cpu, by the list as last read; an unreadable list says nothing
  // against it.
  bool Has(int cpu) const { return cpus_.empty() || Listed(cpus_, cpu); }
  void Reread() { cpus_ = cpufreq::OnlineCpus(); }

 private:
  std::vector<int> cpus_;
};

// Whether cpu went offline after a measurement on it ended with error. The kernel moves the
// thread off a CPU it takes down before it takes the CPU off its online list, so a thread moved
// off its CPU waits up to grace for the list to say so.
bool WentOffline(OnlineList& online, int cpu, cpufreq::MeasureError error,
                 std::chrono::milliseconds grace) {
  constexpr std::chrono::milliseconds kStep{10};
  for (auto waited = std::chrono::milliseconds::zero();; waited += kStep) {
    online.Reread();
    if (!online.Has(cpu)) {
      return true;
    }
    if (error != cpufreq::MeasureError::ThreadMoved || waited >= grace) {
      return false;
    }
    std::this_thread::sleep_for(kStep);
  }
}

// What a CPU's measurement came to, its failure checked against the online list.
CpuRate RateOf(OnlineList& online, int cpu, const cpufreq::RateResult& result,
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

// Tells progress of the stage under way, from the calling thread; the tasks count what they have
// done in done.
class StageProgress {
 public:
  StageProgress(const AllCpusProgressEvent& event, AllCpusStage stage, int total) : event_(event) {
    step_.Stage = stage;
    step_.Total = total;
  }
  void Round(int roundsDone, int rounds, std::chrono::duration<double> length = {}) {
    step_.RoundsDone = roundsDone;
    step_.Rounds = rounds;
    step_.RoundLength = length;
    Tell();
  }
  void Tell() {
    if (event_) {
      step_.Done = done_.load(std::memory_order_relaxed);
      event_(step_);
    }
  }
  void OneDone() { done_.fetch_add(1, std::memory_order_relaxed); }
  Tick Ticker() {
    return [this] { Tell(); };
  }

 private:
  const AllCpusProgressEvent& event_;
  AllCpusProgress step_;
  std::atomic<int> done_{0};
};

// Every usable CPU's rate, measured at once; the others listed with the reason.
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
  std::vector<cpufreq::RateResult> results(measured.size());
  std::vector<Task> tasks;
  for (std::size_t i = 0; i < measured.size(); ++i) {
    tasks.emplace_back([&, i] {
      results[i] = cpufreq::MeasureRateOn(measured[i], WaitOf(settings.Seconds));
      progress.OneDone();
    });
  }
  // The CPUs found offline are done at once.
  for (std::size_t i = measured.size(); i < cpus.size(); ++i) {
    progress.OneDone();
  }
  progress.Round(0, 1, wait);
  settings.Run(tasks, progress.Ticker());
  // With every CPU busy measuring, whatever else runs must take a CPU from a measurement, which
  // then may be too disturbed to give a rate: those CPUs are measured once more, together, while
  // the others rest.
  std::vector<Task> again;
  for (std::size_t i = 0; i < measured.size(); ++i) {
    if (results[i].Error == cpufreq::MeasureError::TooBusy) {
      again.emplace_back(
          [&, i] { results[i] = cpufreq::MeasureRateOn(measured[i], WaitOf(settings.Seconds)); });
    }
  }
  findings.RatesMeasuredAgain = static_cast<int>(again.size());
  if (!again.empty()) {
    progress.Round(1, 2, wait);
    settings.Run(again, progress.Ticker());
  }
  progress.Round(again.empty() ? 1 : 2, again.empty() ? 1 : 2);

  std::vector<long double> rates;
  for (const int cpu : listed) {
    const auto at = std::find(measured.begin(), measured.end(), cpu);
    CpuRate rate;
    rate.Cpu = cpu;
    if (at != measured.end()) {
      rate = RateOf(online, cpu, results[static_cast<std::size_t>(at - measured.begin())],
                    settings.OfflineGrace);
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

// Why a CPU's exchange gave no bounds, with the failure checked against the online list.
std::string NoBoundsReason(OnlineList& online, int cpu, const cpufreq::OffsetResult& result) {
  return WentOffline(online, cpu, result.Error, std::chrono::milliseconds::zero())
             ? kOfflineReason
             : FailureText(result);
}

// Every other usable CPU's counter compared with the first CPU's, in rounds of exchanges at once.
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
  for (std::size_t i = others.size(); i < static_cast<std::size_t>(total); ++i) {
    progress.OneDone();
  }
  OffsetPlan plan(first, others);
  progress.Round(0, plan.RoundsLeftAtBest());
  for (std::vector<OffsetPair> pairs = plan.NextRound(); !pairs.empty(); pairs = plan.NextRound()) {
    std::vector<cpufreq::OffsetResult> results(pairs.size());
    std::vector<Task> tasks;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      tasks.emplace_back([&, i] {
        results[i] = cpufreq::MeasureOffset(pairs[i].Relay, pairs[i].Cpu, settings.RoundTrips);
        if (results[i]) {
          progress.OneDone();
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
        progress.OneDone();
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
    const cpufreq::OffsetResult result = cpufreq::MeasureOffset(first, cpu, settings.RoundTrips);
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

}  // namespace

AllCpusFindings MeasureAllCpus(const AllCpusSettings& settings) {
  AllCpusFindings findings;
  const std::vector<int> cpus = cpufreq::AllowedCpus();
  if (cpus.empty()) {
    throw platform::Error("The CPUs this process may use cannot be read");
  }
  // Every CPU present, and any the process may use that the list left out.
  std::vector<int> listed = cpufreq::PresentCpus();
  listed.insert(listed.end(), cpus.begin(), cpus.end());
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());

  findings.NanosecondsPerCycle = platform::Divide(kNanosecondsPerSecond, settings.MeanHz);
  OnlineList online;
  MeasureRates(settings, listed, cpus, online, findings);
  // The offsets are taken from the first CPU the process may use that is still online, after
  // the measurements.
  online.Reread();
  const auto first =
      std::find_if(cpus.begin(), cpus.end(), [&](int cpu) { return online.Has(cpu); });
  findings.FirstCpu = first == cpus.end() ? cpus.front() : *first;
  MeasureOffsets(settings, cpus, online, findings);
  return findings;
}

void AddKernelView(AllCpusFindings& findings, const std::string& availableClockSources,
                   const cpufreq::CounterUnstableMark& mark) {
  findings.AvailableClockSources = availableClockSources;
  std::istringstream words(availableClockSources);
  std::string word;
  while (words >> word) {
    findings.TscOffered = findings.TscOffered || word == "tsc";
  }
  if (!mark.LogRead) {
    findings.LogUnavailable = mark.LogUnavailable;
  } else if (mark.Marked) {
    findings.UnstableMark = mark.Line;
  }
}

std::string OffsetVerdict(const CpuOffset& offset, int firstCpu, long double nanosecondsPerCycle) {
  if (!offset.Bounds) {
    return "not measured: " + offset.Unavailable;
  }
  const cpufreq::OffsetBounds& b = *offset.Bounds;
  if (b.LowerCycles > b.UpperCycles) {
    return "the bounds cross: the counters moved against each other during the exchange";
  }
  if (b.LowerCycles <= 0 && b.UpperCycles >= 0) {
    const auto widest = static_cast<long double>(std::max(-b.LowerCycles, b.UpperCycles));
    return "counters agree within " + TenthsNumber(widest * nanosecondsPerCycle) + " ns";
  }
  if (b.LowerCycles > 0) {
    return "CPU " + std::to_string(offset.Cpu) + "'s counter is ahead by at least " +
           TenthsNumber(b.LowerCycles * nanosecondsPerCycle) + " ns";
  }
  return "CPU " + std::to_string(firstCpu) + "'s counter is ahead by at least " +
         TenthsNumber(-b.UpperCycles * nanosecondsPerCycle) + " ns";
}

}  // namespace cli
