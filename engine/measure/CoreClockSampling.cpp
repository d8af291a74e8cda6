/*
 * Finds each CPU's core clock from the first source in an ordered chain that works there. The
 * constructor checks the counter's rate, builds the chain from what the host offers and settles
 * the online CPUs; Sample then reads each CPU once per call, and a source that fails is given up
 * for the next link. A CPU only moves forward along the chain, whose last link, the active
 * estimate, needs nothing opened. Sources that count cycles need two samples, since a figure is
 * the difference between two snapshots. Refusals collect in pending_ until Said merges them into
 * notices, which TakeNotices hands over.
 */
#include "engine/measure/CoreClockSampling.h"

#include <algorithm>
#include <cmath>

#include "engine/base/MeasureFailure.h"
#include "engine/kernel/CoreClockFiles.h"
#include "engine/kernel/CpuList.h"

namespace engine {

using tscrate::CoreClockSource;
using tscrate::CoreClockState;

namespace {

// The model-specific registers of the core's actual and reference cycles.
constexpr std::uint32_t kAperfRegister = 0xE8;
constexpr std::uint32_t kMperfRegister = 0xE7;
constexpr double kHzPerMegahertz = 1.0e6;
constexpr double kPercent = 100;
// A figure of Windows' above this is no core's clock.
constexpr double kHighestReportedHz = 20.0e9;

// The list must be in ascending order, as a binary search needs; an empty list contains no CPU.
bool Listed(const std::vector<int>& cpus, int cpu) {
  return std::binary_search(cpus.begin(), cpus.end(), cpu);
}

}  // namespace

// There is no default case, so a compiler can warn when a new source is left out; None leaves the
// switch and shares the return below.
const char* SourceKeyOf(CoreClockSource source) {
  switch (source) {
    case CoreClockSource::MsrPmu:
      return "msr_pmu";
    case CoreClockSource::MsrDevice:
      return "msr_device";
    case CoreClockSource::PmuCycles:
      return "pmu_cycles";
    case CoreClockSource::KernelAverage:
      return "kernel_average";
    case CoreClockSource::KernelLast:
      return "kernel_last";
    case CoreClockSource::WindowsCounter:
      return "windows_counter";
    case CoreClockSource::Active:
      return "active";
    case CoreClockSource::None:
      break;
  }
  return "none";
}

// The wording has to fit into Said's sentence, where it is followed by "refused for", the CPUs and
// the reason.
const char* SourceNameOf(CoreClockSource source) {
  switch (source) {
    case CoreClockSource::MsrPmu:
      return "APERF/MPERF (perf's msr PMU)";
    case CoreClockSource::MsrDevice:
      return "APERF/MPERF (/dev/cpu/N/msr)";
    case CoreClockSource::PmuCycles:
      return "the PMU's cycles";
    case CoreClockSource::KernelAverage:
      return "the kernel's average (cpuinfo_avg_freq)";
    case CoreClockSource::KernelLast:
      return "the kernel's last figure (scaling_cur_freq)";
    case CoreClockSource::WindowsCounter:
      return "Windows' processor performance counter";
    case CoreClockSource::Active:
      return "the active estimate";
    case CoreClockSource::None:
      break;
  }
  return "no source";
}

// Takes the positive errno, so callers negate what the host returned. A number without a case is
// printed as it is: 12 becomes "error 12".
std::string ErrorName(int error) {
  switch (error) {
    case EPERM:
      return "EPERM";
    case ENOENT:
      return "ENOENT";
    case EIO:
      return "EIO";
    case ENXIO:
      return "ENXIO";
    case EACCES:
      return "EACCES";
    case ENODEV:
      return "ENODEV";
    case EINVAL:
      return "EINVAL";
    case EOPNOTSUPP:
      return "EOPNOTSUPP";
    default:
      return "error " + std::to_string(error);
  }
}

// The chain, the two perf events and the paranoid setting must be in place before the first
// Settle, because Open and its refusal texts read them.
CoreClockSampling::CoreClockSampling(Host& host, const tscrate::CoreClockSettings& settings)
    : host_(host) {
  // Written as negated comparisons so that NaN, for which every comparison is false, is refused
  // too; isfinite then catches infinity.
  if (!(settings.CounterHz > 0) || !std::isfinite(settings.CounterHz) ||
      !(settings.CounterUncertaintyHz >= 0) || !std::isfinite(settings.CounterUncertaintyHz)) {
    throw MeasureFailure(tscrate::MeasureError::InvalidArgument,
                         "The counter's rate must be a number above zero");
  }
  rate_.Hz = settings.CounterHz;
  // An uncertainty of 250 Hz on a rate of 2.5 GHz, for example, becomes 1e-7.
  rate_.RelativeUncertainty = static_cast<long double>(settings.CounterUncertaintyHz) / rate_.Hz;
  // No CPUs in the settings means all that are present. Sorting puts duplicates side by side,
  // where unique can remove them, and gives PolicyOf the ascending order it relies on.
  std::vector<int> cpus = settings.Cpus.empty() ? host.PresentCpus() : settings.Cpus;
  std::sort(cpus.begin(), cpus.end());
  cpus.erase(std::unique(cpus.begin(), cpus.end()), cpus.end());
  if (cpus.empty()) {
    throw MeasureFailure(tscrate::MeasureError::Failed, "The machine's CPUs cannot be read");
  }
  if (host.Facts().KernelSources) {
    // The order is the preference: Settle tries the sources from left to right and stops at the
    // first that opens.
    chain_ = {CoreClockSource::MsrPmu, CoreClockSource::MsrDevice, CoreClockSource::PmuCycles,
              CoreClockSource::KernelAverage, CoreClockSource::KernelLast};
  } else if (host.Facts().SystemFigures) {
    chain_ = {CoreClockSource::WindowsCounter};
    // Collected already here, so that Open can see which CPUs have an instance and the first
    // Sample has an earlier collection to measure from.
    windows_ = host.ProcessorPerformance();
  }
  // Opening this one cannot fail, so the chain is never empty and a CPU settled from any link
  // within it ends on a source.
  chain_.push_back(CoreClockSource::Active);

  // perf's msr PMU: its type and the configs of its two events, read once for every CPU.
  const auto event = [&host](const std::string& name) {
    const Readout<std::uint32_t> type = ReadPmuType(host, kMsrPmuPath);
    if (!type.Value) {
      return Readout<PerfEventSpec>::Missing(type.Reason);
    }
    const Readout<std::uint64_t> config = ReadPmuEvent(host, kMsrPmuPath, name);
    if (!config.Value) {
      return Readout<PerfEventSpec>::Missing(
          config.Reason + " (the processor declares no APERF/MPERF to this kernel)");
    }
    return Readout<PerfEventSpec>::Of(PerfEventSpec{*type.Value, *config.Value});
  };
  const bool x86 = host.Counter() == CounterKind::TimeStampCounter;
  // Elsewhere both events are Missing with the same reason, which Open returns as the refusal.
  aperfEvent_ = x86 ? event("aperf") : Readout<PerfEventSpec>::Missing("APERF is x86's");
  mperfEvent_ = x86 ? event("mperf") : aperfEvent_;
  paranoid_ = PerfParanoidSetting(host);

  // A CPU offline now has its sources tried once it is online: a per-CPU event cannot be opened
  // on a CPU that is not there.
  const std::vector<int> online = host.OnlineCpus();
  cpus_.reserve(cpus.size());
  for (const int cpu : cpus) {
    CpuState state;
    state.Cpu = cpu;
    // Found in ascending order, where a policy shared by several CPUs comes before its others.
    state.Policy = PolicyOf(cpu);
    cpus_.push_back(state);
    // An empty list means the online CPUs could not be told, so all are tried; Sample treats an
    // empty list the same way.
    if (online.empty() || Listed(online, cpu)) {
      Settle(cpus_.back(), 0);
    }
  }
  // Called once after the loop, so that CPUs refused for the same reason share one notice.
  Said();
}

CoreClockSampling::~CoreClockSampling() {
  for (CpuState& cpu : cpus_) {
    Close(cpu);
  }
}

// Closes what the CPU had open, then tries the chain from link on and leaves cpu.Link at the first
// source that opens. Each refusal on the way is queued for a notice.
void CoreClockSampling::Settle(CpuState& cpu, std::size_t link) {
  Close(cpu);
  // Says that the sources have been tried, not that a handle is open; Sample uses it to settle a
  // CPU that was offline at the start.
  cpu.Opened = true;
  // The last snapshot may come from another source, whose counts cannot be subtracted from this
  // one's.
  cpu.HasLast = false;
  for (cpu.Link = link; cpu.Link < chain_.size(); ++cpu.Link) {
    const std::string refused = Open(cpu, chain_[cpu.Link]);
    if (refused.empty()) {
      if (chain_[cpu.Link] == CoreClockSource::Active) {
        // This is not a refusal: the entry with an empty reason makes Said announce that the CPU
        // has only the active estimate left.
        Refuse(CoreClockSource::Active, cpu.Cpu, {});
      }
      return;
    }
    Refuse(chain_[cpu.Link], cpu.Cpu, refused);
  }
  // Reached only when link was already past the end of the chain; Link must stay a valid index, so
  // it goes back to the last source.
  cpu.Link = chain_.size() - 1;
}

// Takes the positive errno. Lack of permission gets the ways to obtain it and, when known, the
// present paranoid setting; anything else is just named.
std::string CoreClockSampling::EventRefusal(int error) const {
  if (error == EACCES || error == EPERM) {
    return "counting a CPU for every process needs root, CAP_PERFMON, or "
           "kernel.perf_event_paranoid at 0 or below" +
           (paranoid_.empty() ? std::string() : " (it is " + paranoid_ + ")") + " (" +
           ErrorName(error) + ")";
  }
  return "perf_event_open refuses the event (" + ErrorName(error) + ")";
}

// Said alike for every CPU, so that one sentence covers them all.
std::string CoreClockSampling::MsrRefusal(int error) const {
  if (error == EACCES || error == EPERM) {
    return "it needs root (CAP_SYS_RAWIO) (" + ErrorName(error) + ")";
  }
  if (error == ENOENT || error == ENODEV || error == ENXIO) {
    return "the msr module is not loaded (modprobe msr, as root)";
  }
  return "it cannot be opened (" + ErrorName(error) + ")";
}

// Returns an empty string when the source can be used, otherwise the reason it cannot. Handles are
// stored in cpu only once everything the source needs has opened, so a refusal leaves nothing
// behind.
std::string CoreClockSampling::Open(CpuState& cpu, CoreClockSource source) {
  switch (source) {
    case CoreClockSource::MsrPmu: {
      if (!aperfEvent_.Value || !mperfEvent_.Value) {
        return aperfEvent_.Value ? mperfEvent_.Reason : aperfEvent_.Reason;
      }
      const int aperf = host_.OpenCpuEvent(*aperfEvent_.Value, cpu.Cpu);
      if (aperf < 0) {
        return EventRefusal(-aperf);
      }
      const int mperf = host_.OpenCpuEvent(*mperfEvent_.Value, cpu.Cpu);
      if (mperf < 0) {
        // The first handle is not yet in cpu, so Close would not find it and it has to be closed
        // here.
        host_.CloseCounter(aperf);
        return EventRefusal(-mperf);
      }
      cpu.First = aperf;
      cpu.Second = mperf;
      return {};
    }
    case CoreClockSource::MsrDevice: {
      if (host_.Counter() != CounterKind::TimeStampCounter) {
        return "APERF is x86's";
      }
      const int msr = host_.OpenCpuMsr(cpu.Cpu);
      if (msr < 0) {
        return MsrRefusal(-msr);
      }
      std::uint64_t value = 0;
      // Opening the device does not show that the processor answers for this register, so it is
      // read once and the value thrown away.
      const int error = host_.ReadMsr(msr, kAperfRegister, value);
      if (error != 0) {
        host_.CloseCounter(msr);
        return "the processor refuses to read APERF (MSR 0xE8) (" + ErrorName(-error) + ")";
      }
      cpu.First = msr;
      return {};
    }
    case CoreClockSource::PmuCycles: {
      const int cycles = host_.OpenCpuEvent(kCpuCyclesEvent, cpu.Cpu);
      // These errors say that the event does not exist here, which no permission would change, so
      // they are kept apart from EventRefusal's advice.
      if (cycles == -ENOENT || cycles == -ENODEV || cycles == -EOPNOTSUPP) {
        return "the processor's PMU has no cycle event here (" + ErrorName(-cycles) +
               "; a virtual machine often has no PMU)";
      }
      if (cycles < 0) {
        return EventRefusal(-cycles);
      }
      cpu.First = cycles;
      return {};
    }
    case CoreClockSource::KernelAverage:
    case CoreClockSource::KernelLast: {
      if (cpu.Policy < 0) {
        return "the kernel has no cpufreq policy for it";
      }
      // A trial reading whose figure is dropped. ReadKernelFigure picks the file by the CPU's
      // present source, which works because Settle moves Link before it calls Open.
      tscrate::CoreClockReading probe;
      return ReadKernelFigure(cpu, probe);
    }
    case CoreClockSource::WindowsCounter: {
      if (!windows_.Value) {
        return windows_.Reason;
      }
      // The first collection may name no instance yet; the next sample tells.
      for (const ProcessorPerformanceSample& sample : *windows_.Value) {
        if (sample.Cpu == cpu.Cpu) {
          return {};
        }
      }
      // An empty list is accepted, for the counter may still be starting; a list that names other
      // CPUs but not this one is a refusal.
      return windows_.Value->empty() ? std::string() : "the counter has no instance for it";
    }
    case CoreClockSource::Active:
    case CoreClockSource::None:
      return {};
  }
  return {};
}

// A closed handle becomes -1, so calling this again, from Settle or the destructor, closes nothing
// twice.
void CoreClockSampling::Close(CpuState& cpu) {
  for (int* handle : {&cpu.First, &cpu.Second}) {
    if (*handle >= 0) {
      host_.CloseCounter(*handle);
      *handle = -1;
    }
  }
}

// Gives the number of the policy that covers the CPU, or -1. If CPU 0's file lists 0 to 3 and CPUs
// 1 to 3 have no file of their own, they are found in the list remembered from CPU 0 and get
// policy 0. This needs the calls to come in ascending order.
int CoreClockSampling::PolicyOf(int cpu) {
  const std::optional<std::string> own = host_.ReadFile(CpufreqPolicyPath(cpu, "related_cpus"));
  if (own) {
    lastPolicy_ = cpu;
    lastPolicyCpus_ = ParseCpuList(*own);
  }
  // A policy shared by several CPUs (a cluster of an Arm processor) is named after its first.
  return Listed(lastPolicyCpus_, cpu) ? lastPolicy_ : -1;
}

// CPUs with the same source and the same reason join one entry, so a reason that names a CPU would
// split the notice.
void CoreClockSampling::Refuse(CoreClockSource source, int cpu, const std::string& reason) {
  for (auto& [key, cpus] : pending_) {
    if (key.first == source && key.second == reason) {
      cpus.push_back(cpu);
      return;
    }
  }
  pending_.push_back({{source, reason}, {cpu}});
}

void CoreClockSampling::Said() {
  for (auto& [key, cpus] : pending_) {
    tscrate::CoreClockNotice notice;
    notice.Source = key.first;
    // The CPUs stand in the order they were refused; the notice gives them in ascending order.
    std::sort(cpus.begin(), cpus.end());
    notice.Cpus = cpus;
    if (key.first == CoreClockSource::Active) {
      notice.Text = NameCpuRanges(cpus) + ": no passive source; only the active estimate gives a " +
                    "clock, and it keeps the CPU busy while it runs";
    } else {
      notice.Text = std::string(SourceNameOf(key.first)) + " refused for " + NameCpuRanges(cpus) +
                    ": " + key.second;
    }
    notices_.push_back(std::move(notice));
  }
  // Emptied so that the next sample announces only what is new.
  pending_.clear();
}

// Takes a snapshot of the CPU's counts and turns the difference from the last one into figures.
// Returns an empty string, or the reason the source must be given up.
std::string CoreClockSampling::ReadCounts(CpuState& cpu, tscrate::CoreClockReading& reading) {
  CountSnapshot now;
  // The counter read here is the calling thread's CPU's, which the machine keeps in step with
  // every other CPU's (the clocks' verdict checks that): the two reads bound the moment the
  // counts were taken.
  now.CounterBefore = host_.ReadFencedCounter();
  const CoreClockSource source = SourceAt(cpu);
  if (source == CoreClockSource::MsrDevice) {
    const int aperf = host_.ReadMsr(cpu.First, kAperfRegister, now.Actual);
    // MPERF is read straight after APERF so that both cover nearly the same interval, and not at
    // all when APERF already failed.
    const int mperf = aperf == 0 ? host_.ReadMsr(cpu.First, kMperfRegister, now.Reference) : 0;
    // The msr module answers ENXIO for a CPU that is not online: it went away under this read.
    if (aperf == -ENXIO || mperf == -ENXIO) {
      // An empty return keeps the source: going offline is no fault of it. Dropping the last
      // snapshot makes the next reading start a new interval.
      reading.State = CoreClockState::Offline;
      cpu.HasLast = false;
      return {};
    }
    if (aperf != 0 || mperf != 0) {
      return "reading it failed (" + ErrorName(-(aperf != 0 ? aperf : mperf)) + ")";
    }
  } else {
    PerfCount first;
    PerfCount second;
    const int error = host_.ReadCpuEvent(cpu.First, first);
    // Only the msr PMU has a second event open; for the PMU's cycles, second keeps its initial
    // value and FiguresFromCycles is used below.
    const int secondError = error == 0 && source == CoreClockSource::MsrPmu
                                ? host_.ReadCpuEvent(cpu.Second, second)
                                : 0;
    if (error != 0 || secondError != 0) {
      return "reading its count failed (" + ErrorName(-(error != 0 ? error : secondError)) + ")";
    }
    now.Actual = first.Value;
    now.Reference = second.Value;
    // Perf may share a hardware counter between events, so the time the event was enabled and the
    // time it really counted are both kept.
    now.EnabledNanoseconds = first.EnabledNanoseconds;
    now.RunningNanoseconds = first.RunningNanoseconds;
  }
  now.CounterAfter = host_.ReadFencedCounter();
  // One snapshot alone spans no time, so the first one only starts the interval.
  if (!cpu.HasLast) {
    reading.State = CoreClockState::Starting;
  } else if (source == CoreClockSource::PmuCycles) {
    FiguresFromCycles(cpu.Last, now, rate_, reading);
  } else {
    FiguresFromAperfMperf(cpu.Last, now, rate_, reading);
  }
  // Replaced at each successful reading, so that each interval begins where the one before it
  // ended.
  cpu.Last = now;
  cpu.HasLast = true;
  return {};
}

std::string CoreClockSampling::ReadKernelFigure(CpuState& cpu, tscrate::CoreClockReading& reading) {
  const char* const file = SourceAt(cpu) == CoreClockSource::KernelAverage ? kAverageFrequencyFile
                                                                           : kCurrentFrequencyFile;
  const std::string path = CpufreqPolicyPath(cpu.Policy, file);
  const std::optional<std::string> text = host_.ReadFile(path);
  if (!text) {
    return path + " cannot be read";
  }
  const Readout<double> hz = ParseKilohertzFigure(*text);
  if (!hz.Value) {
    return path + ": " + hz.Reason;
  }
  constexpr double kHzPerKilohertz = 1000;
  reading.State = CoreClockState::Clock;
  // The file gives whole kilohertz, so the figure goes out with a step of 1000 Hz: 2400000 in the
  // file stands for 2.4 GHz, give or take that step.
  reading.Reported = tscrate::ClockFigure{*hz.Value, kHzPerKilohertz};
  return {};
}

// Only looks up what Sample collected for all CPUs together; it does not ask Windows itself.
std::string CoreClockSampling::ReadWindowsCounter(CpuState& cpu,
                                                  tscrate::CoreClockReading& reading) {
  if (!windows_.Value) {
    return windows_.Reason;
  }
  for (const ProcessorPerformanceSample& sample : *windows_.Value) {
    if (sample.Cpu != cpu.Cpu) {
      continue;
    }
    // Not a failure: the counter has no full interval yet, so the source is kept and the next
    // sample tries again.
    if (!sample.Valid) {
      reading.State = CoreClockState::Starting;
      return {};
    }
    // 150 % of 2000 MHz, for example, is 1.5 * 2000 * 1e6 = 3.0e9 Hz. One MHz more or less in the
    // frequency would move that by 1.5e6 Hz, which is the step reported below.
    const double hz =
        sample.PerformancePercent / kPercent * sample.FrequencyMegahertz * kHzPerMegahertz;
    // The negated comparisons turn away NaN as well as zero and negative figures; exactly 20 GHz
    // still passes.
    if (!(hz > 0) || !(hz <= kHighestReportedHz)) {
      return "its figure (" + std::to_string(sample.PerformancePercent) + " % of " +
             std::to_string(sample.FrequencyMegahertz) + " MHz) is no core's clock";
    }
    reading.State = CoreClockState::Clock;
    // The frequency is whole MHz; the percentage a double.
    reading.Reported =
        tscrate::ClockFigure{hz, sample.PerformancePercent / kPercent * kHzPerMegahertz};
    return {};
  }
  // No instance at all means the counter is still starting, while a list without this CPU, below,
  // makes Sample give the source up.
  if (windows_.Value->empty()) {
    reading.State = CoreClockState::Starting;
    return {};
  }
  return "the counter no longer has an instance for it";
}

// An empty string means the reading's state has been set; any other is the reason for which Sample
// moves the CPU to its next source.
std::string CoreClockSampling::Read(CpuState& cpu, tscrate::CoreClockReading& reading) {
  switch (SourceAt(cpu)) {
    case CoreClockSource::MsrPmu:
    case CoreClockSource::MsrDevice:
    case CoreClockSource::PmuCycles:
      return ReadCounts(cpu, reading);
    case CoreClockSource::KernelAverage:
    case CoreClockSource::KernelLast:
      return ReadKernelFigure(cpu, reading);
    case CoreClockSource::WindowsCounter:
      return ReadWindowsCounter(cpu, reading);
    case CoreClockSource::Active:
    case CoreClockSource::None:
      // Nothing is measured here; the state only tells the caller that this CPU has no passive
      // figure.
      reading.State = CoreClockState::Active;
      return {};
  }
  return {};
}

// Fills one reading per CPU, at the same index as in cpus_ and in the ascending order Cpus gives.
void CoreClockSampling::Sample(std::vector<tscrate::CoreClockReading>& readings) {
  readings.resize(cpus_.size());
  const std::vector<int> online = host_.OnlineCpus();
  // Where the Windows counter is used at all it heads the chain, so looking at the front is
  // enough. One collection serves all CPUs of this sample, which keeps their intervals the same.
  if (chain_.front() == CoreClockSource::WindowsCounter) {
    windows_ = host_.ProcessorPerformance();
  }
  for (std::size_t i = 0; i < cpus_.size(); ++i) {
    CpuState& cpu = cpus_[i];
    tscrate::CoreClockReading& reading = readings[i];
    // The caller may pass the same vector again, so nothing of the former sample may remain.
    reading = tscrate::CoreClockReading{};
    reading.Cpu = cpu.Cpu;
    if (!online.empty() && !Listed(online, cpu.Cpu)) {
      // Its counts start afresh once it is back: what ran while it was away is no interval.
      reading.Source = cpu.Opened ? SourceAt(cpu) : CoreClockSource::None;
      reading.State = CoreClockState::Offline;
      cpu.HasLast = false;
      continue;
    }
    // The CPU was offline until now, so its sources are tried for the first time, from the head of
    // the chain.
    if (!cpu.Opened) {
      Settle(cpu, 0);
    }
    std::string failed = Read(cpu, reading);
    if (!failed.empty()) {
      const std::string given = std::string("given up: ") + failed;
      // Built before Settle moves the link, since the refusal belongs to the source that failed
      // and not to its successor.
      Refuse(SourceAt(cpu), cpu.Cpu, given);
      Settle(cpu, cpu.Link + 1);
      reading = tscrate::CoreClockReading{};
      reading.Cpu = cpu.Cpu;
      // The next source's first reading: a figure at once, or the start of its interval.
      failed = Read(cpu, reading);
      if (!failed.empty()) {
        Refuse(SourceAt(cpu), cpu.Cpu, std::string("given up: ") + failed);
        // A second failure in one sample moves the CPU on again without a third reading. The new
        // source is reported as starting and is first read at the next sample, unless it is the
        // active estimate, which has nothing to read.
        Settle(cpu, cpu.Link + 1);
        reading.State = SourceAt(cpu) == CoreClockSource::Active ? CoreClockState::Active
                                                                 : CoreClockState::Starting;
      }
    }
    // Set last, so that it names the source the CPU ended on after any fall along the chain.
    reading.Source = SourceAt(cpu);
  }
  if (!pending_.empty()) {
    Said();
  }
}

// The swap leaves notices_ empty, so each notice is handed out once.
std::vector<tscrate::CoreClockNotice> CoreClockSampling::TakeNotices() {
  std::vector<tscrate::CoreClockNotice> taken;
  taken.swap(notices_);
  return taken;
}

std::vector<int> CoreClockSampling::Cpus() const {
  std::vector<int> cpus;
  cpus.reserve(cpus_.size());
  for (const CpuState& cpu : cpus_) {
    cpus.push_back(cpu.Cpu);
  }
  return cpus;
}

// None stands both for a CPU that is not sampled and for one whose sources have not been tried
// because it has not been online yet.
CoreClockSource CoreClockSampling::SourceOf(int cpu) const {
  for (const CpuState& state : cpus_) {
    if (state.Cpu == cpu) {
      return state.Opened ? SourceAt(state) : CoreClockSource::None;
    }
  }
  return CoreClockSource::None;
}

}  // namespace engine
