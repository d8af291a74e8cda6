#pragma once
// The Linux machine this program runs on, and the reads of the kernel's interfaces behind it.
// TheMachine() makes the one the library uses; a test on the real machine may make its own.

#include "engine/machine/Host.h"

namespace engine {

class SystemHost : public Host {
 public:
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
  Readout<KernelClockReading> KernelClock() override;
  const std::uint32_t* KernelClockModeWord() override;
  Readout<PerfTimeScaling> PerfPage() override;
  Readout<std::string> KernelLog() override;
  Readout<KernelTimeAdjustment> TimeAdjustment() override;
  void RunAddBlocks(std::uint64_t blocks) override;
  std::uint64_t AdditionsPerBlock() override;
};

// The file at path, whole; empty when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// The kernel's interfaces, each read as SystemHost's method of the same purpose promises.
Readout<std::string> ReadKernelLog();
Readout<PerfTimeScaling> ReadPerfTimeScaling();
Readout<KernelTimeAdjustment> ReadKernelTimeAdjustment();
// The pvclock record the kernel maps for this process: the first page of the "[vvar_vclock]"
// mapping of /proc/self/maps, filled only when kvm-clock runs in its vDSO mode. A read of an
// unfilled page would raise SIGBUS, so the page is first probed through a pipe, where the fault
// becomes an error code. Empty with the reason when there is none.
Readout<const PvclockTimeInfo*> FindVdsoPvclockRecord();
// The kernel's clock data: the first page of the "[vvar]" mapping, probed as above, and the
// layout in it whose line is plausibly CLOCK_MONOTONIC's; looked for once per process.
struct VdsoClockPage {
  const unsigned char* Page = nullptr;
  VdsoClockLayout Layout;
};
const Readout<VdsoClockPage>& FindVdsoClockPage();
// A reading of the kernel's line through that page, checked against CLOCK_MONOTONIC.
Readout<KernelClockReading> ReadVdsoKernelClock();

}  // namespace engine
