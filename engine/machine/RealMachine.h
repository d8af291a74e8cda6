#pragma once
// The machine this program runs on, composed of two parts written apart: its processor's (the
// counter, CPUID, the add chain, the messages between two CPUs' counters), once per processor
// architecture in machine/<architecture>/ProcessorPart.cpp, and its system's (the clocks, the CPUs
// and the thread's affinity, the kernel's files, pages and log, the registry), once per system in
// machine/<system>/SystemPart.cpp. The build takes one of each; TheMachine() makes the one the
// library uses, and a test on the real machine may make its own.

#include "engine/machine/Host.h"

namespace engine {

class RealMachine final : public Host {
 public:
  // The processor's part.
  std::uint64_t ReadFencedCounter() override;
  std::uint64_t ReadFencedCounterWithCpu(int& cpu) override;
  CounterKind Counter() override;
  bool HasCounter() override;
  double DeclaredCounterHz() override;
  CpuidRegisters Cpuid(std::uint32_t leaf) override;
  void Exchange(int first, int second, int rounds, const RoundTripSink& each) override;
  void RunAddBlocks(std::uint64_t blocks) override;
  std::uint64_t AdditionsPerBlock() override;

  // The system's part.
  std::int64_t ReadClockNanoseconds() override;
  std::int64_t MonotonicNanoseconds() override;
  std::int64_t RealtimeNanoseconds() override;
  std::int64_t BoottimeNanoseconds() override;
  int CurrentCpu() override;
  std::vector<int> Affinity() override;
  std::vector<int> PresentCpus() override;
  std::vector<int> OnlineCpus() override;
  bool SetAffinity(const std::vector<int>& cpus) override;
  std::optional<std::string> ReadFile(const std::string& path) override;
  const PvclockTimeInfo* PvclockRecord() override;
  Readout<PvclockScaling> Pvclock() override;
  Readout<KernelClockReading> KernelClock() override;
  const std::uint32_t* KernelClockModeWord() override;
  Readout<PerfTimeScaling> PerfPage() override;
  Readout<std::string> KernelLog() override;
  Readout<KernelTimeAdjustment> TimeAdjustment() override;
  SystemFacts Facts() override;
  Readout<std::int64_t> PerformanceCounterHz() override;
  Readout<std::uint32_t> ProcessorMegahertz() override;
  int OpenCpuEvent(const PerfEventSpec& event, int cpu) override;
  int ReadCpuEvent(int handle, PerfCount& count) override;
  int OpenCpuMsr(int cpu) override;
  int ReadMsr(int handle, std::uint32_t reg, std::uint64_t& value) override;
  void CloseCounter(int handle) override;
  Readout<std::vector<ProcessorPerformanceSample>> ProcessorPerformance() override;
  Readout<std::vector<CpuEfficiency>> EfficiencyClasses() override;
};

}  // namespace engine
