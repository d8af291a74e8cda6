#include "cli/AllCpus.h"

#include <cmath>
#include <sstream>

#include "engine/BootLog.h"
#include "engine/Errors.h"
#include "engine/FloatChecks.h"
#include "platform/NumberText.h"

namespace cli {

namespace {

constexpr long double kNanosecondsPerSecond = 1.0e9L;

std::string Nanoseconds(long double value) {
  return platform::FloatToStrF(value, platform::FloatFormat::Fixed, 12, 1);
}

CpuRate MeasureOn(AllCpusMachine& machine, int cpu, long double seconds) {
  CpuRate rate;
  rate.Cpu = cpu;
  if (!machine.Placement.MoveTo(cpu)) {
    rate.Unavailable = "the thread could not be moved to CPU " + std::to_string(cpu);
    return rate;
  }
  // The measurement pins the thread to the CPU it runs on, which is now this one alone.
  const cpufreq::RateResult result = machine.Library.MeasureRate(WaitOf(seconds), {});
  if (!result) {
    rate.Unavailable = FailureText(result);
    return rate;
  }
  if (result.Value.Cpu != cpu) {
    rate.Unavailable = "the measurement ran on CPU " + std::to_string(result.Value.Cpu) +
                       ", not on CPU " + std::to_string(cpu);
    return rate;
  }
  rate.Result = result.Value;
  return rate;
}

}  // namespace

AllCpusFindings MeasureAllCpus(AllCpusMachine machine, long double seconds, int roundTrips,
                               long double meanHz) {
  AllCpusFindings findings;
  const std::vector<int> cpus = machine.Placement.AllowedCpus();
  if (cpus.empty()) {
    throw engine::Error("The CPUs this process may use cannot be read");
  }
  findings.FirstCpu = cpus.front();
  findings.NanosecondsPerCycle = engine::Divide(kNanosecondsPerSecond, meanHz);
  std::vector<long double> rates;
  try {
    for (const int cpu : cpus) {
      findings.Rates.push_back(MeasureOn(machine, cpu, seconds));
      if (findings.Rates.back().Result) {
        rates.push_back(findings.Rates.back().Result->Hz);
      }
    }
  } catch (...) {
    machine.Placement.Restore();
    throw;
  }
  machine.Placement.Restore();
  if (!rates.empty()) {
    findings.Spread = Summarise(rates);
  }
  for (std::size_t i = 1; i < cpus.size(); ++i) {
    CpuOffset offset;
    offset.Cpu = cpus[i];
    std::string failure;
    const auto trips = machine.Exchange.Exchange(findings.FirstCpu, cpus[i], roundTrips, failure);
    if (trips.empty()) {
      offset.Unavailable = failure.empty() ? "no round trip completed" : failure;
    } else {
      offset.Bounds = engine::BoundOffset(trips);
    }
    findings.Offsets.push_back(offset);
  }
  return findings;
}

void AddKernelView(AllCpusFindings& findings, const std::string& availableClockSources,
                   const engine::Readout<std::string>& kernelLog) {
  findings.AvailableClockSources = availableClockSources;
  std::istringstream words(availableClockSources);
  std::string word;
  while (words >> word) {
    findings.TscOffered = findings.TscOffered || word == "tsc";
  }
  if (kernelLog.Value) {
    findings.UnstableMark = engine::UnstableMarkIn(*kernelLog.Value);
  } else {
    findings.LogUnavailable = kernelLog.Reason;
  }
}

std::string OffsetVerdict(const CpuOffset& offset, int firstCpu, long double nanosecondsPerCycle) {
  if (!offset.Bounds) {
    return "not measured: " + offset.Unavailable;
  }
  const engine::OffsetBounds& b = *offset.Bounds;
  if (b.LowerCycles > b.UpperCycles) {
    return "the bounds cross: the counters moved against each other during the exchange";
  }
  if (b.LowerCycles <= 0 && b.UpperCycles >= 0) {
    const long double widest = std::max(-b.LowerCycles, b.UpperCycles);
    return "counters agree within " + Nanoseconds(widest * nanosecondsPerCycle) + " ns";
  }
  if (b.LowerCycles > 0) {
    return "CPU " + std::to_string(offset.Cpu) + "'s counter is ahead by at least " +
           Nanoseconds(b.LowerCycles * nanosecondsPerCycle) + " ns";
  }
  return "CPU " + std::to_string(firstCpu) + "'s counter is ahead by at least " +
         Nanoseconds(-b.UpperCycles * nanosecondsPerCycle) + " ns";
}

}  // namespace cli
