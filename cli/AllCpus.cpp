#include "cli/AllCpus.h"

#include <cmath>
#include <sstream>

#include "cli/Numbers.h"
#include "cli/ReportUnits.h"
#include "platform/Errors.h"
#include "platform/FloatChecks.h"

namespace cli {

namespace {

CpuRate MeasureOn(Library& library, int cpu, long double seconds) {
  CpuRate rate;
  rate.Cpu = cpu;
  const cpufreq::RateResult result = library.MeasureRateOn(cpu, WaitOf(seconds));
  if (!result) {
    rate.Unavailable = FailureText(result);
    return rate;
  }
  rate.Result = result.Value;
  return rate;
}

}  // namespace

AllCpusFindings MeasureAllCpus(Library& library, long double seconds, int roundTrips,
                               long double meanHz) {
  AllCpusFindings findings;
  const std::vector<int> cpus = library.AllowedCpus();
  if (cpus.empty()) {
    throw platform::Error("The CPUs this process may use cannot be read");
  }
  findings.FirstCpu = cpus.front();
  findings.NanosecondsPerCycle = platform::Divide(kNanosecondsPerSecond, meanHz);
  std::vector<long double> rates;
  for (const int cpu : cpus) {
    findings.Rates.push_back(MeasureOn(library, cpu, seconds));
    if (findings.Rates.back().Result) {
      rates.push_back(findings.Rates.back().Result->Hz);
    }
  }
  if (!rates.empty()) {
    findings.Spread = Summarise(rates);
  }
  for (std::size_t i = 1; i < cpus.size(); ++i) {
    CpuOffset offset;
    offset.Cpu = cpus[i];
    const cpufreq::OffsetResult result =
        library.MeasureOffset(findings.FirstCpu, cpus[i], roundTrips);
    if (result) {
      offset.Bounds = result.Value;
    } else {
      offset.Unavailable = FailureText(result);
    }
    findings.Offsets.push_back(offset);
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
