// The real machine's system on Windows: the performance counter as the reference clock,
// GetSystemTimePreciseAsFileTime as the system clock, and processors counted across Windows'
// processor groups (ProcessorGroups.h). What only Linux has (the kernel's files, pages and log)
// each says so.

#include <windows.h>

#include "engine/base/MeasureFailure.h"
#include "engine/base/Units.h"
#include "engine/machine/RealMachine.h"
#include "engine/machine/windows/ProcessorGroups.h"

namespace engine {

const char* const kSystemReferenceClock = "QueryPerformanceCounter";

namespace {

// The reason every interface of Linux's kernel gives on Windows.
constexpr const char* kNotOnWindows = "not on Windows";

// FILETIME counts 100 ns from 1601-01-01; this many of them lie before 1970-01-01.
constexpr std::int64_t kFiletimeAtUnixEpoch = 116444736000000000;
constexpr std::int64_t kNanosecondsPerFiletimeTick = 100;

// QueryPerformanceFrequency, fixed at boot. Never fails on Windows XP and later; the check keeps
// a zero out of every division.
std::int64_t CounterHz() {
  static const std::int64_t hz = [] {
    LARGE_INTEGER answer{};
    return QueryPerformanceFrequency(&answer) && answer.QuadPart > 0 ? answer.QuadPart : 0;
  }();
  return hz;
}

std::int64_t PerformanceCount() {
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  return count.QuadPart;
}

// Nanoseconds of count ticks at hz, without overflow for any count a run can reach.
std::int64_t TicksToNanoseconds(std::int64_t count, std::int64_t hz) {
  return count / hz * kNanosecondsPerSecond + count % hz * kNanosecondsPerSecond / hz;
}

// The time the machine slept since boot: interrupt time counts it, the unbiased interrupt time
// does not. QueryInterruptTime came with Windows 10, so it is looked up; without it nothing slept
// is known.
std::int64_t SleptNanoseconds() {
  using InterruptTimeCall = VOID(WINAPI*)(PULONGLONG);
  static const auto interruptTime = reinterpret_cast<InterruptTimeCall>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "QueryInterruptTime")));
  ULONGLONG unbiased = 0;
  ULONGLONG biased = 0;
  if (interruptTime == nullptr || !QueryUnbiasedInterruptTime(&unbiased)) {
    return 0;
  }
  interruptTime(&biased);
  return biased > unbiased
             ? static_cast<std::int64_t>(biased - unbiased) * kNanosecondsPerFiletimeTick
             : 0;
}

}  // namespace

std::vector<ProcessorGroup> WindowsProcessorGroups() {
  DWORD bytes = 0;
  GetLogicalProcessorInformationEx(RelationGroup, nullptr, &bytes);
  if (bytes == 0) {
    return {};
  }
  std::vector<unsigned char> buffer(bytes);
  auto* info = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data());
  if (!GetLogicalProcessorInformationEx(RelationGroup, info, &bytes)) {
    return {};
  }
  std::vector<ProcessorGroup> groups;
  for (WORD g = 0; g < info->Group.ActiveGroupCount; ++g) {
    const PROCESSOR_GROUP_INFO& group = info->Group.GroupInfo[g];
    groups.push_back(ProcessorGroup{group.MaximumProcessorCount,
                                    static_cast<std::uint64_t>(group.ActiveProcessorMask)});
  }
  return groups;
}

std::int64_t RealMachine::ReadClockNanoseconds() {
  const std::int64_t hz = CounterHz();
  if (hz <= 0) {
    throw MeasureFailure(
        tscrate::MeasureError::Failed,
        std::string("The performance counter (") + kSystemReferenceClock + ") cannot be read");
  }
  return TicksToNanoseconds(PerformanceCount(), hz);
}

std::int64_t RealMachine::MonotonicNanoseconds() {
  const std::int64_t hz = CounterHz();
  return hz > 0 ? TicksToNanoseconds(PerformanceCount(), hz) : 0;
}

std::int64_t RealMachine::RealtimeNanoseconds() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const auto ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  return (ticks - kFiletimeAtUnixEpoch) * kNanosecondsPerFiletimeTick;
}

std::int64_t RealMachine::BoottimeNanoseconds() {
  return MonotonicNanoseconds() + SleptNanoseconds();
}

int RealMachine::CurrentCpu() {
  PROCESSOR_NUMBER processor{};
  GetCurrentProcessorNumberEx(&processor);
  static const std::vector<ProcessorGroup> groups = WindowsProcessorGroups();
  return CpuNumber(groups, GroupProcessor{processor.Group, processor.Number});
}

std::vector<int> RealMachine::Affinity() {
  GROUP_AFFINITY affinity{};
  if (!GetThreadGroupAffinity(GetCurrentThread(), &affinity)) {
    return {};
  }
  const std::vector<ProcessorGroup> groups = WindowsProcessorGroups();
  std::vector<int> cpus;
  for (int number = 0; number < 64; ++number) {
    if ((static_cast<std::uint64_t>(affinity.Mask) >> number & 1U) != 0) {
      const int cpu = CpuNumber(groups, GroupProcessor{affinity.Group, number});
      if (cpu >= 0) {
        cpus.push_back(cpu);
      }
    }
  }
  return cpus;
}

std::vector<int> RealMachine::PresentCpus() {
  return ActiveCpus(WindowsProcessorGroups());
}

std::vector<int> RealMachine::OnlineCpus() {
  return ActiveCpus(WindowsProcessorGroups());
}

// A thread runs in one processor group at a time: CPUs of two groups cannot be given together.
bool RealMachine::SetAffinity(const std::vector<int>& cpus) {
  const std::vector<ProcessorGroup> groups = WindowsProcessorGroups();
  GROUP_AFFINITY affinity{};
  std::optional<int> group;
  for (const int cpu : cpus) {
    const std::optional<GroupProcessor> where = GroupOf(groups, cpu);
    if (!where || (group && *group != where->Group) ||
        (groups[static_cast<std::size_t>(where->Group)].ActiveMask >> where->Number & 1U) == 0) {
      return false;
    }
    group = where->Group;
    affinity.Mask |= KAFFINITY{1} << where->Number;
  }
  if (!group) {
    return false;
  }
  affinity.Group = static_cast<WORD>(*group);
  return SetThreadGroupAffinity(GetCurrentThread(), &affinity, nullptr) != 0;
}

// Linux's files are not Windows' (and a path such as /proc/cpuinfo would name a file of the
// current drive), so none is read.
std::optional<std::string> RealMachine::ReadFile(const std::string&) {
  return std::nullopt;
}

const PvclockTimeInfo* RealMachine::PvclockRecord() {
  return nullptr;
}

Readout<PvclockScaling> RealMachine::Pvclock() {
  return Readout<PvclockScaling>::Missing(kNotOnWindows);
}

Readout<KernelClockReading> RealMachine::KernelClock() {
  return Readout<KernelClockReading>::Missing("the kernel publishes no clock data here");
}

const std::uint32_t* RealMachine::KernelClockModeWord() {
  return nullptr;
}

Readout<PerfTimeScaling> RealMachine::PerfPage() {
  return Readout<PerfTimeScaling>::Missing(kNotOnWindows);
}

Readout<std::string> RealMachine::KernelLog() {
  return Readout<std::string>::Missing(kNotOnWindows);
}

Readout<KernelTimeAdjustment> RealMachine::TimeAdjustment() {
  return Readout<KernelTimeAdjustment>::Missing(kNotOnWindows);
}

// The performance counter is both the reference clock and the system's clock; Windows lists no
// clock sources and has none of Linux's kernel interfaces, but figures of its own.
SystemFacts RealMachine::Facts() {
  SystemFacts facts;
  facts.ReferenceClock = kSystemReferenceClock;
  facts.ClockSourcesListed = false;
  facts.KernelSources = false;
  facts.SystemFigures = true;
  return facts;
}

Readout<std::int64_t> RealMachine::PerformanceCounterHz() {
  if (CounterHz() <= 0) {
    return Readout<std::int64_t>::Missing("QueryPerformanceFrequency gives no frequency");
  }
  return Readout<std::int64_t>::Of(CounterHz());
}

Readout<std::uint32_t> RealMachine::ProcessorMegahertz() {
  DWORD megahertz = 0;
  DWORD bytes = sizeof megahertz;
  const LSTATUS status =
      RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                   L"~MHz", RRF_RT_REG_DWORD, nullptr, &megahertz, &bytes);
  if (status != ERROR_SUCCESS) {
    return Readout<std::uint32_t>::Missing("the registry holds no ~MHz for processor 0 (error " +
                                           std::to_string(status) + ")");
  }
  return Readout<std::uint32_t>::Of(megahertz);
}

}  // namespace engine
