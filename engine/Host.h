#pragma once
// The one seam between the engine and the machine it measures: the processor's counter and CPUID,
// the raw clock, where the calling thread may run, messages between two CPUs' counters, the
// kernel's pages, files and log, and a load of known length in core cycles. The library passes
// the real machine (SystemHost); tests pass scripts.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ClockFiles.h"
#include "engine/CounterExchange.h"
#include "engine/PerfTimePage.h"
#include "engine/PvclockPage.h"
#include "engine/Readout.h"
#include "engine/TimeAdjustment.h"

namespace engine {

struct CpuidRegisters {
  std::uint32_t Eax = 0;
  std::uint32_t Ebx = 0;
  std::uint32_t Ecx = 0;
  std::uint32_t Edx = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // The time-stamp counter, fenced on both sides: the read waits for every earlier instruction
  // and nothing later starts before it, so a clock read placed between two of these reads really
  // lies between them.
  virtual std::uint64_t ReadFencedCounter() = 0;
  // ReadFencedCounter, and in cpu the number of the CPU whose counter was read (-1 when the system
  // does not say): how a measurement sees that its thread moved.
  virtual std::uint64_t ReadFencedCounterWithCpu(int& cpu) = 0;
  // CLOCK_MONOTONIC_RAW in nanoseconds. Throws MeasureFailure (Failed) when it cannot be read.
  virtual std::int64_t ReadClockNanoseconds() = 0;
  // CPUID with the leaf in EAX and 0 in ECX, unchecked: the caller asks leaf 0 (or 0x40000000)
  // for the highest leaf of the range first.
  virtual CpuidRegisters Cpuid(std::uint32_t leaf) = 0;
  // Whether the processor has the counter the library reads.
  virtual bool HasCounter() = 0;

  // The CPU the calling thread runs on now; -1 when the system does not say.
  virtual int CurrentCpu() = 0;
  // The CPUs the calling thread may run on, in ascending order; empty when they cannot be read.
  virtual std::vector<int> Affinity() = 0;
  // The CPUs the machine has (present) and those of them the kernel runs (online), in ascending
  // order; empty when they cannot be read.
  virtual std::vector<int> PresentCpus() = 0;
  virtual std::vector<int> OnlineCpus() = 0;
  // Lets the calling thread run on these CPUs alone. False when the system refuses.
  virtual bool SetAffinity(const std::vector<int>& cpus) = 0;

  // rounds round trips of a message between a thread on each of the two CPUs (see
  // CounterExchange.h). The calling thread's affinity is what it was before on every way out.
  // Throws MeasureFailure (CannotPin), naming the CPU, when a thread cannot be held on its CPU.
  virtual std::vector<RoundTrip> Exchange(int first, int second, int rounds) = 0;

  // What the kernel says about its clocks and the processor's declarations.
  virtual ClockContext Context() = 0;
  virtual Readout<PvclockScaling> Pvclock() = 0;
  virtual Readout<PerfTimeScaling> PerfPage() = 0;
  virtual Readout<std::string> KernelLog() = 0;
  virtual Readout<KernelTimeAdjustment> TimeAdjustment() = 0;
  // The kernel's available_clocksource list, or empty when unreadable.
  virtual std::string AvailableClockSources() = 0;

  // Runs blocks blocks of AdditionsPerBlock() dependent additions: a load whose length in core
  // cycles is known (see AddChain.h).
  virtual void RunAddBlocks(std::uint64_t blocks) = 0;
  virtual std::uint64_t AdditionsPerBlock() = 0;
};

// The machine this program runs on.
class SystemHost : public Host {
 public:
  std::uint64_t ReadFencedCounter() override;
  std::uint64_t ReadFencedCounterWithCpu(int& cpu) override;
  std::int64_t ReadClockNanoseconds() override;
  CpuidRegisters Cpuid(std::uint32_t leaf) override;
  bool HasCounter() override;
  int CurrentCpu() override;
  std::vector<int> Affinity() override;
  std::vector<int> PresentCpus() override;
  std::vector<int> OnlineCpus() override;
  bool SetAffinity(const std::vector<int>& cpus) override;
  std::vector<RoundTrip> Exchange(int first, int second, int rounds) override;
  ClockContext Context() override;
  Readout<PvclockScaling> Pvclock() override;
  Readout<PerfTimeScaling> PerfPage() override;
  Readout<std::string> KernelLog() override;
  Readout<KernelTimeAdjustment> TimeAdjustment() override;
  std::string AvailableClockSources() override;
  void RunAddBlocks(std::uint64_t blocks) override;
  std::uint64_t AdditionsPerBlock() override;
};

}  // namespace engine
