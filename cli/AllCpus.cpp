#include "cli/AllCpus.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include "cli/Numbers.h"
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

CpuRate MeasureOn(OnlineList& online, int cpu, long double seconds,
                  std::chrono::milliseconds grace) {
  CpuRate rate;
  rate.Cpu = cpu;
  if (!online.Has(cpu)) {
    rate.Unavailable = kOfflineReason;
    return rate;
  }
  const cpufreq::RateResult result = cpufreq::MeasureRateOn(cpu, WaitOf(seconds));
  if (!result) {
    rate.WentOffline = WentOffline(online, cpu, result.Error, grace);
    rate.Unavailable = rate.WentOffline ? kOfflineReason : FailureText(result);
    return rate;
  }
  rate.Result = result.Value;
  return rate;
}

CpuOffset CompareWith(OnlineList& online, int first, int cpu, int roundTrips) {
  CpuOffset offset;
  offset.Cpu = cpu;
  if (!online.Has(cpu)) {
    offset.Unavailable = kOfflineReason;
    return offset;
  }
  const cpufreq::OffsetResult result = cpufreq::MeasureOffset(first, cpu, roundTrips);
  if (result) {
    offset.Bounds = result.Value;
  } else {
    offset.Unavailable = WentOffline(online, cpu, result.Error, std::chrono::milliseconds::zero())
                             ? kOfflineReason
                             : FailureText(result);
  }
  return offset;
}

void Tell(const AllCpusProgressEvent& progress, AllCpusStage stage, int done, int total) {
  if (progress) {
    progress(AllCpusProgress{stage, done, total});
  }
}

}  // namespace

AllCpusFindings MeasureAllCpus(long double seconds, int roundTrips, long double meanHz,
                               std::chrono::milliseconds offlineGrace,
                               const AllCpusProgressEvent& progress) {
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

  findings.NanosecondsPerCycle = platform::Divide(kNanosecondsPerSecond, meanHz);
  OnlineList online;
  std::vector<long double> rates;
  const auto usable = static_cast<int>(cpus.size());
  int measured = 0;
  Tell(progress, AllCpusStage::Rates, measured, usable);
  for (const int cpu : listed) {
    if (Listed(cpus, cpu)) {
      findings.Rates.push_back(MeasureOn(online, cpu, seconds, offlineGrace));
      Tell(progress, AllCpusStage::Rates, ++measured, usable);
    } else {
      CpuRate rate;
      rate.Cpu = cpu;
      rate.Unavailable = online.Has(cpu) ? kNotAllowedReason : kOfflineReason;
      findings.Rates.push_back(rate);
    }
    if (findings.Rates.back().Result) {
      rates.push_back(findings.Rates.back().Result->Hz);
    }
  }
  if (HasSpread(rates.size())) {
    findings.Spread = timebase::Summarise(rates);
  }
  // The offsets are taken from the first CPU the process may use that is still online, after
  // seconds of measurements on each CPU.
  online.Reread();
  const auto first =
      std::find_if(cpus.begin(), cpus.end(), [&](int cpu) { return online.Has(cpu); });
  findings.FirstCpu = first == cpus.end() ? cpus.front() : *first;
  const int others = usable - 1;  // the first CPU is among them
  if (others > 0) {
    Tell(progress, AllCpusStage::Offsets, 0, others);
  }
  for (const int cpu : cpus) {
    if (cpu != findings.FirstCpu) {
      findings.Offsets.push_back(CompareWith(online, findings.FirstCpu, cpu, roundTrips));
      Tell(progress, AllCpusStage::Offsets, static_cast<int>(findings.Offsets.size()), others);
    }
  }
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
