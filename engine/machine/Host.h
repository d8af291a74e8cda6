#pragma once
// The one seam between the engine and the machine it measures: the processor's counter and CPUID,
// the system's clocks, where the calling thread may run, messages between two CPUs' counters, the
// kernel's pages, files and log, and a load of known length in core cycles. The engine reaches
// the machine through TheMachine() alone; tests give it a script.

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Readout.h"
#include "engine/kernel/FileReader.h"
#include "engine/kernel/PerfTimePage.h"
#include "engine/kernel/PvclockPage.h"
#include "engine/kernel/TimeAdjustment.h"
#include "engine/kernel/VdsoClockData.h"
#include "engine/machine/RoundTrip.h"
#include "engine/machine/x86_64/Cpuid.h"

namespace engine {

// The counter the library reads on this kind of processor.
enum class CounterKind {
  TimeStampCounter,  // x86-64's, with its invariance declared or not
  GenericTimer,      // aarch64's CNTVCT_EL0: one rate by the architecture
  None,              // no counter this library reads: the clock stands in for one
};

// What the system has that the engine decides by: facts, so that a system is never told apart by
// its name. The defaults are Linux's.
struct SystemFacts {
  // The clock the rate is measured against (ReadClockNanoseconds), as users know it.
  std::string ReferenceClock = "CLOCK_MONOTONIC_RAW";
  // Whether the kernel lists the clock sources it could use and names the one it runs. Where it
  // does not, the system's clocks are the reference clock itself, which the system bases on the
  // counter where the processor declares the counter invariant, and which gives no figure of the
  // counter's rate to agree with (Windows' performance counter).
  bool ClockSourcesListed = true;
  // Whether the kernel's files, pages and log are there to be read as sources of the rate.
  bool KernelSources = true;
  // Whether the system's own figures are sources of the rate: its performance counter's frequency
  // and its figure for the processor's clock (PerformanceCounterHz, ProcessorMegahertz).
  bool SystemFigures = false;
};

// The name users know this system's reference clock by (the clock ReadClockNanoseconds reads),
// defined once by the system's part: what the real machine's SystemFacts say, and what the
// library's own sentences name where they have no machine to ask.
extern const char* const kSystemReferenceClock;

// A perf event counted on one CPU for every process (perf_event_open with no task): its PMU's
// type and the event's config, as the PMU's files in sysfs give them.
struct PerfEventSpec {
  std::uint32_t Type = 0;
  std::uint64_t Config = 0;
};
// PERF_TYPE_HARDWARE and PERF_COUNT_HW_CPU_CYCLES: the PMU's count of the core's cycles.
inline constexpr PerfEventSpec kCpuCyclesEvent{0, 0};

// An event's count with the nanoseconds it was enabled and counting (perf's read format with both
// times): a PMU short of counters counts an event part of the time only.
struct PerfCount {
  std::uint64_t Value = 0;
  std::uint64_t EnabledNanoseconds = 0;
  std::uint64_t RunningNanoseconds = 0;
};

// One processor's figures from Windows' processor performance counter: the instance of
// "\Processor Information(*)" that names it, its "% Processor Performance" and its "Processor
// Frequency" in MHz, over the time since the counter's last collection.
struct ProcessorPerformanceSample {
  int Cpu = -1;
  std::string Instance;  // "0,5": processor group 0, processor 5
  bool Valid = false;    // false on the first collection, which has nothing to compare with
  double PerformancePercent = 0;
  double FrequencyMegahertz = 0;
};

// A CPU and the efficiency class Windows gives its core (higher: faster, at more power).
struct CpuEfficiency {
  int Cpu = -1;
  int Class = 0;
};

class Host : public FileReader {
 public:
  // The time-stamp counter, fenced on both sides: the read waits for every earlier instruction
  // and nothing later starts before it, so a clock read placed between two of these reads really
  // lies between them.
  virtual std::uint64_t ReadFencedCounter() = 0;
  // ReadFencedCounter, and in cpu the number of the CPU whose counter was read (-1 when the system
  // does not say): how a measurement sees that its thread moved.
  virtual std::uint64_t ReadFencedCounterWithCpu(int& cpu) = 0;
  // Which counter this processor has, and whether it has it at all.
  virtual CounterKind Counter() = 0;
  virtual bool HasCounter() = 0;
  // The rate the processor declares for its counter (aarch64's CNTFRQ_EL0), or 0.
  virtual double DeclaredCounterHz() = 0;
  // CPUID with the leaf in EAX and 0 in ECX, unchecked: the caller asks leaf 0 (or 0x40000000)
  // for the highest leaf of the range first. Zeros off x86-64.
  virtual CpuidRegisters Cpuid(std::uint32_t leaf) = 0;

  // CLOCK_MONOTONIC_RAW in nanoseconds (Windows: the performance counter). Throws MeasureFailure
  // (Failed) when it cannot be read.
  virtual std::int64_t ReadClockNanoseconds() = 0;
  // CLOCK_MONOTONIC and CLOCK_REALTIME in nanoseconds, which the clocks follow, and
  // CLOCK_BOOTTIME, which also counts the time the machine was suspended. Windows: the
  // performance counter, GetSystemTimePreciseAsFileTime from 1970, and the performance counter
  // plus the time slept.
  virtual std::int64_t MonotonicNanoseconds() = 0;
  virtual std::int64_t RealtimeNanoseconds() = 0;
  virtual std::int64_t BoottimeNanoseconds() = 0;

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
  // CounterExchange.h), each told to each as it completes, on the calling thread. The calling
  // thread's affinity is what it was before on every way out. Throws MeasureFailure (CannotPin),
  // naming the CPU, when a thread cannot be held on its CPU, and ThreadStartFailure, naming the
  // cause, when the second CPU's thread cannot start.
  virtual void Exchange(int first, int second, int rounds, const RoundTripSink& each) = 0;

  // The hypervisor's record of its scaling of the counter as this process sees it, for watching
  // its version; null when there is none. Pvclock reads it, or says why there is none.
  virtual const PvclockTimeInfo* PvclockRecord() = 0;
  virtual Readout<PvclockScaling> Pvclock() = 0;
  // The kernel's own CLOCK_MONOTONIC for a counter value read now, from the clock data its vDSO
  // reads and checked against clock_gettime, with the rate of its conversion: exact where the
  // kernel's clock source is the counter itself (tsc); why not elsewhere.
  virtual Readout<KernelClockReading> KernelClock() {
    return Readout<KernelClockReading>::Missing("the kernel publishes no clock data here");
  }
  // The word of the kernel's clock data that changes when it switches its clock source; null when
  // there is none.
  virtual const std::uint32_t* KernelClockModeWord() { return nullptr; }
  // The kernel's scaling of the counter for its scheduler clock (the perf page).
  virtual Readout<PerfTimeScaling> PerfPage() = 0;
  // The whole kernel log buffer (what dmesg shows), or why it cannot be read.
  virtual Readout<std::string> KernelLog() = 0;
  virtual Readout<KernelTimeAdjustment> TimeAdjustment() = 0;

  // What the system has; Linux's facts unless the machine says otherwise.
  virtual SystemFacts Facts() { return {}; }
  // The system's performance counter's frequency (Windows' QueryPerformanceFrequency), and its
  // figure for the processor's clock in whole MHz (the registry's "~MHz" of processor 0); where
  // the system has none, or they cannot be read, why not.
  virtual Readout<std::int64_t> PerformanceCounterHz() {
    return Readout<std::int64_t>::Missing("only on Windows");
  }
  virtual Readout<std::uint32_t> ProcessorMegahertz() {
    return Readout<std::uint32_t>::Missing("only on Windows");
  }

  // Each CPU's own cycle counts. A handle is a small number at or above 0; a call that fails gives
  // minus the system's error number (-EACCES, -EPERM, -ENOENT, -ENODEV, -EIO ...), which says
  // which privilege or module would have let it through. The real machine has these on Linux;
  // elsewhere every open fails with -ENOENT.
  // Opens the event counted on cpu for every process.
  virtual int OpenCpuEvent(const PerfEventSpec&, int) { return -ENOENT; }
  // The event's count since it was opened; 0 or minus an error number.
  virtual int ReadCpuEvent(int, PerfCount&) { return -ENOENT; }
  // Opens cpu's model-specific registers (/dev/cpu/N/msr), and reads one of them.
  virtual int OpenCpuMsr(int) { return -ENOENT; }
  virtual int ReadMsr(int, std::uint32_t, std::uint64_t&) { return -ENOENT; }
  virtual void CloseCounter(int) {}
  // Windows' processor performance counter, one sample per processor, collected now; where it
  // cannot be collected, why not.
  virtual Readout<std::vector<ProcessorPerformanceSample>> ProcessorPerformance() {
    return Readout<std::vector<ProcessorPerformanceSample>>::Missing("only on Windows");
  }
  // Windows' efficiency class of every CPU's core; where it is not known, why not.
  virtual Readout<std::vector<CpuEfficiency>> EfficiencyClasses() {
    return Readout<std::vector<CpuEfficiency>>::Missing("only on Windows");
  }

  // Runs blocks blocks of AdditionsPerBlock() dependent additions: a load whose length in core
  // cycles is known (see AddChain.h).
  virtual void RunAddBlocks(std::uint64_t blocks) = 0;
  virtual std::uint64_t AdditionsPerBlock() = 0;
};

// The machine this process runs on: made once, never destroyed. Every public call asks it here;
// a test program links another definition that answers a script.
Host& TheMachine();

// What the processor declares about its counter, asked through host's CPUID.
CpuDeclarations ReadCpuDeclarations(Host& host);

}  // namespace engine
