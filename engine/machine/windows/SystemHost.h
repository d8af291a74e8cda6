#pragma once
// The Windows machine this program runs on: the time-stamp counter and CPUID as on Linux, the
// performance counter as the reference clock, GetSystemTimePreciseAsFileTime as the system clock,
// and processors counted across Windows' processor groups (ProcessorGroups.h). What only Linux
// has (the kernel's files, pages and log) each says so.
// TheMachine() makes the one the library uses; a test on the real machine may make its own.

#include "engine/machine/Host.h"

namespace engine {

class SystemHost : public Host {
 public:
  SystemHost();

  std::uint64_t ReadFencedCounter() override;
  std::uint64_t ReadFencedCounterWithCpu(int& cpu) override;
  CounterKind Counter() override;
  bool HasCounter() override;
  double DeclaredCounterHz() override;
  CpuidRegisters Cpuid(std::uint32_t leaf) override;
  std::int64_t ReadClockNanoseconds() override;
  std::int64_t MonotonicNanoseconds() override;
  std::int64_t RealtimeNanoseconds() override;
  std::int64_t BoottimeNanoseconds() override;
  int CurrentCpu() override;
  std::vector<int> Affinity() override;
  std::vector<int> PresentCpus() override;
  std::vector<int> OnlineCpus() override;
  bool SetAffinity(const std::vector<int>& cpus) override;
  std::vector<RoundTrip> Exchange(int first, int second, int rounds) override;
  std::optional<std::string> ReadFile(const std::string& path) override;
  const PvclockTimeInfo* PvclockRecord() override;
  Readout<PvclockScaling> Pvclock() override;
  Readout<PerfTimeScaling> PerfPage() override;
  Readout<std::string> KernelLog() override;
  Readout<KernelTimeAdjustment> TimeAdjustment() override;
  SystemKind System() override;
  Readout<std::int64_t> PerformanceCounterHz() override;
  Readout<std::uint32_t> ProcessorMegahertz() override;
  void RunAddBlocks(std::uint64_t blocks) override;
  std::uint64_t AdditionsPerBlock() override;

 private:
  std::int64_t counterHz_ = 0;  // QueryPerformanceFrequency, fixed at boot
};

// The reason every interface of Linux's kernel gives on Windows.
inline constexpr const char* kNotOnWindows = "not on Windows";

}  // namespace engine
