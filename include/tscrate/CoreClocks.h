#pragma once
// Every CPU's core clock, sampled interval after interval from the best source the machine and
// the user's privileges give it, and the CPUs grouped by kind of core.
//
// Sources, best first; each reading names its own:
//   msr_pmu          APERF and MPERF through perf's msr PMU (needs CAP_PERFMON, or
//                    kernel.perf_event_paranoid at 0 or below)
//   msr_device       APERF and MPERF through /dev/cpu/N/msr (root, and the msr module)
//   pmu_cycles       the PMU's count of core cycles (the same privilege as msr_pmu)
//   kernel_average   the kernel's average over its last period (cpuinfo_avg_freq): a figure of the
//                    kernel's, not a measurement of ours; no privilege
//   kernel_last      the kernel's last figure (scaling_cur_freq), the same
//   windows_counter  Windows' processor performance counter, the figure Task Manager shows
//   active           none of these: only the active estimate (EstimateCoreClockOn) gives a
//                    figure, and it loads the CPU it runs on
// A source refused (no module, no privilege, no such event, a figure that makes no sense) is said
// once, in a notice naming what would open it, and the next source is taken.
//
// From APERF and MPERF, against the time-stamp counter and its rate:
//   effective clock  APERF cycles per second of wall time, idle time included
//   busy clock       APERF / MPERF times the counter's rate: the clock while the core ran
//   busy share       MPERF / the counter: the part of the interval the core ran
// Each with a bound on its error from the interval's ends (the counter reads around each CPU's
// reading) and the counts' resolution of one cycle.
//
// Cost: a sample reads each CPU's counts once (two reads for APERF and MPERF, one for the others)
// and the list of online CPUs, and frees what it allocates; once the readings' vector has its
// size, a watch runs for days in constant memory.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tscrate/CoreClock.h"
#include "tscrate/Export.h"
#include "tscrate/RateMeasurement.h"

namespace tscrate {

enum class CoreClockSource {
  None = 0,  // no source was asked (a CPU not sampled)
  MsrPmu,
  MsrDevice,
  PmuCycles,
  KernelAverage,
  KernelLast,
  WindowsCounter,
  Active,
};

// The source's stable key ("msr_pmu", ...; "none"), and a short name for a sentence
// ("APERF/MPERF (perf's msr PMU)", "the kernel's average (cpuinfo_avg_freq)"); static storage.
TSCRATE_API const char* SourceKey(CoreClockSource source) noexcept;
TSCRATE_API const char* SourceName(CoreClockSource source) noexcept;
// Whether the source counts the core's cycles (msr_pmu, msr_device, pmu_cycles), so that its
// figures are this program's measurement, not a figure the system reports.
TSCRATE_API bool CountsCycles(CoreClockSource source) noexcept;

enum class CoreClockState {
  Clock,     // the interval's figures
  Idle,      // the core did not run for an instant of the interval: no clock, busy share 0
  Starting,  // a counter's first reading (or the first after a gap): the next one gives figures
  Offline,   // the CPU is not online
  Skipped,   // this interval's counts make no sense (they went back, or ran faster than any core
             // could); the next interval starts afresh
  Active,    // no passive source: only the active estimate gives a figure
};

// A clock and the bound on its error, in Hz.
struct ClockFigure {
  double Hz = 0;
  double UncertaintyHz = 0;
};

struct BusyShare {
  double Share = 0;  // 0 to 1
  double Uncertainty = 0;
};

struct CoreClockReading {
  int Cpu = -1;
  CoreClockSource Source = CoreClockSource::None;
  CoreClockState State = CoreClockState::Starting;
  // From counted cycles (msr_pmu, msr_device: all three; pmu_cycles: the effective clock alone).
  std::optional<ClockFigure> Effective;
  std::optional<ClockFigure> Busy;
  std::optional<BusyShare> Share;
  // A figure the system reports (kernel_average, kernel_last, windows_counter), with the step of
  // its last digit as its uncertainty.
  std::optional<ClockFigure> Reported;
  // The seconds of the counter the interval spanned (0 where the source has no interval).
  double IntervalSeconds = 0;
};

// A source refused or given up, said once: for which CPUs, why, and what would open it.
struct CoreClockNotice {
  CoreClockSource Source = CoreClockSource::None;
  std::vector<int> Cpus;
  std::string Text;  // "APERF/MPERF (perf's msr PMU) refused for CPUs 0 to 15: ..."
};

struct CoreClockSettings {
  // The counter's rate and its uncertainty (MeasureRate's), which turn counter cycles into
  // seconds; the busy clock is the busy ratio times this rate.
  double CounterHz = 0;
  double CounterUncertaintyHz = 0;
  // The CPUs to sample; empty: every present CPU.
  std::vector<int> Cpus;
};

struct CoreClockSamplerResult;

// Samples every CPU's clock. Made by Start; movable, not copyable. Not for two threads at once.
class TSCRATE_API CoreClockSampler {
 public:
  CoreClockSampler() noexcept;
  ~CoreClockSampler();
  CoreClockSampler(CoreClockSampler&& other) noexcept;
  CoreClockSampler& operator=(CoreClockSampler&& other) noexcept;
  CoreClockSampler(const CoreClockSampler&) = delete;
  CoreClockSampler& operator=(const CoreClockSampler&) = delete;

  // Finds each online CPU's best source and opens it: InvalidArgument when CounterHz is not above
  // zero, Failed when no CPU is known. A CPU without a passive source is sampled as Active. Never
  // throws.
  static CoreClockSamplerResult Start(const CoreClockSettings& settings) noexcept;

  // Reads every CPU once: readings gets one per CPU, ascending, each against the sample before. A
  // source that fails now moves that CPU to its next source (said in a notice), read at once. A
  // CPU offline at Start has its sources tried once it is online. Keeps no memory from one sample
  // to the next but new notices. Failed only when memory ran out or the sampler was not started.
  // Never throws.
  MeasureError Sample(std::vector<CoreClockReading>& readings) noexcept;

  // The notices said since the last call (from Start on), each once. Never throws.
  std::vector<CoreClockNotice> TakeNotices() noexcept;

  // The CPUs sampled, and each one's source now (None for a CPU not sampled, or not yet online).
  std::vector<int> Cpus() const noexcept;
  CoreClockSource SourceOf(int cpu) const noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

struct CoreClockSamplerResult {
  MeasureError Error = MeasureError::None;
  CoreClockSampler Value;  // only when Error is None
  std::string Detail;      // as RateResult::Detail

  bool Ok() const noexcept { return Error == MeasureError::None; }
  explicit operator bool() const noexcept { return Ok(); }
};

// EstimateCoreClock held on cpu, over about length (at least 10 ms; warm-up included): the
// active estimate, which keeps that CPU busy for the whole length. CannotPin when the thread
// cannot be held on cpu; InvalidArgument for a rate not above zero or a length under 10 ms or
// over 10 s. Never throws.
TSCRATE_API CoreClockResult EstimateCoreClockOn(int cpu, double counterHz,
                                                std::chrono::nanoseconds length) noexcept;

// A kind of core, and its CPUs.
struct CoreGroup {
  // "performance", "efficiency", "capacity_1024", "efficiency_class_1"; "unknown" for CPUs the
  // others do not name; "all" for a machine of one kind.
  std::string Key;
  std::string Name;       // "performance cores", "capacity 1024", ...; "all CPUs"
  std::vector<int> Cpus;  // ascending
};

struct CoreTypes {
  // Fastest kind first; one group ("all") when the machine has one kind of core, or says nothing.
  std::vector<CoreGroup> Groups;
  // What told the kinds apart ("/sys/devices/cpu_core and cpu_atom", "CPUID 0x1A",
  // "cpu_capacity", "Windows' efficiency class"); empty with one group.
  std::string Basis;
};

// The present CPUs grouped by kind of core: Intel hybrid's cpu_core and cpu_atom PMUs, else
// CPUID leaf 0x1A on each CPU (which holds the thread there for a moment), else the kernel's
// cpu_capacity (CPUs of one capacity are one kind); Windows: each core's efficiency class. Empty
// Groups only when the CPUs cannot be read or memory ran out. Never throws.
TSCRATE_API CoreTypes ReadCoreTypes() noexcept;

}  // namespace tscrate
