#pragma once
// Each CPU's clock, interval after interval, from the best source it has: the chain of sources
// (CoreClocks.h) tried in order for every CPU, each refusal said once for all the CPUs it holds
// for, and a source that fails later given up for the next.

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/machine/Host.h"
#include "engine/measure/CycleFigures.h"
#include "tscrate/CoreClocks.h"

namespace engine {

// A source's key and name (tscrate::SourceKey, SourceName).
const char* SourceKeyOf(tscrate::CoreClockSource source);
const char* SourceNameOf(tscrate::CoreClockSource source);

// The system's name of an error number ("EACCES"), or "error N".
std::string ErrorName(int error);

class CoreClockSampling {
 public:
  // Opens each CPU's best source. Throws MeasureFailure: InvalidArgument for a rate not above
  // zero, Failed when there is no CPU to sample.
  CoreClockSampling(Host& host, const tscrate::CoreClockSettings& settings);
  ~CoreClockSampling();
  CoreClockSampling(const CoreClockSampling&) = delete;
  CoreClockSampling& operator=(const CoreClockSampling&) = delete;

  void Sample(std::vector<tscrate::CoreClockReading>& readings);
  std::vector<tscrate::CoreClockNotice> TakeNotices();
  std::vector<int> Cpus() const;
  tscrate::CoreClockSource SourceOf(int cpu) const;

 private:
  struct CpuState {
    int Cpu = -1;
    std::size_t Link = 0;  // the source's place in the chain
    int First = -1;        // the source's handles: APERF's (or the cycles'), MPERF's
    int Second = -1;
    int Policy = -1;      // the cpufreq policy of the kernel's figures
    bool Opened = false;  // false until the CPU is first online: its sources are tried then
    bool HasLast = false;
    CountSnapshot Last;
  };

  tscrate::CoreClockSource SourceAt(const CpuState& cpu) const { return chain_[cpu.Link]; }
  // Opens the chain's sources for cpu from link on, until one opens (the active estimate always
  // does); each refusal is kept for the notices.
  void Settle(CpuState& cpu, std::size_t link);
  // Opens one source for cpu: empty, or why not.
  std::string Open(CpuState& cpu, tscrate::CoreClockSource source);
  void Close(CpuState& cpu);
  // Reads cpu's source into reading; empty, or why the source failed now.
  std::string Read(CpuState& cpu, tscrate::CoreClockReading& reading);
  // Empty with the reading Offline when the CPU went offline under the read.
  std::string ReadCounts(CpuState& cpu, tscrate::CoreClockReading& reading);
  std::string ReadKernelFigure(CpuState& cpu, tscrate::CoreClockReading& reading);
  std::string ReadWindowsCounter(CpuState& cpu, tscrate::CoreClockReading& reading);
  // The cpufreq policy covering cpu, for CPUs asked in ascending order; -1 for none.
  int PolicyOf(int cpu);
  // Why a CPU's event or register was refused, by error number, naming what would open it.
  std::string EventRefusal(int error) const;
  std::string MsrRefusal(int error) const;
  void Refuse(tscrate::CoreClockSource source, int cpu, const std::string& reason);
  void Said();

  Host& host_;
  CounterRate rate_;
  std::vector<tscrate::CoreClockSource> chain_;
  std::vector<CpuState> cpus_;
  // What the whole machine says once: the msr PMU's events, perf's paranoia, cpufreq's policies.
  Readout<PerfEventSpec> aperfEvent_;
  Readout<PerfEventSpec> mperfEvent_;
  std::string paranoid_;
  int lastPolicy_ = -1;
  std::vector<int> lastPolicyCpus_;
  // Windows' counter, collected once per sample.
  Readout<std::vector<ProcessorPerformanceSample>> windows_;
  // Refusals not yet said, in the order first met, each with its CPUs; and those said.
  std::vector<std::pair<std::pair<tscrate::CoreClockSource, std::string>, std::vector<int>>>
      pending_;
  std::vector<tscrate::CoreClockNotice> notices_;
};

}  // namespace engine
