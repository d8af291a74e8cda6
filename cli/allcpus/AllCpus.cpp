#include "cli/allcpus/AllCpus.h"

#include <algorithm>
#include <sstream>

#include "cli/allcpus/AllCpusStages.h"
#include "cli/base/ReportUnits.h"
#include "platform/Errors.h"
#include "platform/FloatChecks.h"

namespace cli {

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
