#include "cli/allcpus/AllCpus.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "cli/allcpus/AllCpusStages.h"
#include "cli/base/ReportUnits.h"
#include "platform/Errors.h"
#include "platform/FloatChecks.h"

namespace cli {

namespace {

// Why a CPU has no figure that is the machine's, not a failure.
bool MachinesReason(const std::string& unavailable) {
  return unavailable == kOfflineReason || unavailable == kNotAllowedReason;
}

// The series' mean, or without one the mean of the CPUs' rates.
long double RateForNanoseconds(long double meanHz, const std::vector<CpuRate>& rates) {
  if (meanHz > 0) {
    return meanHz;
  }
  std::vector<long double> measured;
  for (const CpuRate& rate : rates) {
    if (rate.Result) {
      measured.push_back(rate.Result->Hz);
    }
  }
  if (measured.empty()) {
    throw platform::Error(
        "No CPU gave a rate, and no test a mean, to give the counters' offsets in ns");
  }
  return timebase::Summarise(measured).MeanHz;
}

}  // namespace

AllCpusFindings MeasureAllCpus(const AllCpusSettings& settings) {
  AllCpusFindings findings;
  const std::vector<int> cpus = tscrate::AllowedCpus();
  if (cpus.empty()) {
    throw platform::Error("The CPUs this process may use cannot be read");
  }
  // Every CPU present, and any the process may use that the list left out.
  std::vector<int> listed = tscrate::PresentCpus();
  listed.insert(listed.end(), cpus.begin(), cpus.end());
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());

  OnlineList online;
  MeasureRates(settings, listed, cpus, online, findings);
  findings.NanosecondsPerCycle =
      platform::Divide(kNanosecondsPerSecond, RateForNanoseconds(settings.MeanHz, findings.Rates));
  // The offsets are taken from the first CPU the process may use that is still online, after
  // the measurements.
  online.Reread();
  const auto first =
      std::find_if(cpus.begin(), cpus.end(), [&](int cpu) { return online.Has(cpu); });
  findings.FirstCpu = first == cpus.end() ? cpus.front() : *first;
  MeasureOffsets(settings, cpus, online, findings);
  return findings;
}

CpusNotMeasured CountCpusNotMeasured(const AllCpusFindings& findings) {
  std::set<int> measurable;
  std::set<int> failed;
  for (const CpuRate& rate : findings.Rates) {
    if (rate.Result) {
      measurable.insert(rate.Cpu);
    } else if (!MachinesReason(rate.Unavailable)) {
      failed.insert(rate.Cpu);
    }
  }
  for (const CpuOffset& offset : findings.Offsets) {
    if (!offset.Bounds && !MachinesReason(offset.Unavailable)) {
      failed.insert(offset.Cpu);
    }
  }
  measurable.insert(failed.begin(), failed.end());
  return {static_cast<int>(failed.size()), static_cast<int>(measurable.size())};
}

void AddKernelView(AllCpusFindings& findings, const std::string& availableClockSources,
                   const tscrate::CounterUnstableMark& mark) {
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

}  // namespace cli
