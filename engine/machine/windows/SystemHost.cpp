#include "engine/machine/windows/SystemHost.h"

#include <windows.h>

#include <cpuid.h>

#include "cpufreq/CounterClock.h"
#include "engine/base/MeasureFailure.h"
#include "engine/base/Units.h"
#include "engine/kernel/ProcessorGroups.h"
#include "engine/machine/AddChain.h"
#include "engine/machine/CounterExchange.h"
#include "engine/machine/CounterWithCpu.h"

namespace engine {

namespace {

// FILETIME counts 100 ns from 1601-01-01; this many of them lie before 1970-01-01.
constexpr std::int64_t kFiletimeAtUnixEpoch = 116444736000000000;
constexpr std::int64_t kNanosecondsPerFiletimeTick = 100;

// The processor groups as Windows describes them now; empty when it does not.
std::vector<ProcessorGroup> Groups() {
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

int SystemCurrentCpu() noexcept {
  PROCESSOR_NUMBER processor{};
  GetCurrentProcessorNumberEx(&processor);
  static const std::vector<ProcessorGroup> groups = Groups();
  return CpuNumber(groups, GroupProcessor{processor.Group, processor.Number});
}

SystemHost::SystemHost() {
  LARGE_INTEGER hz{};
  // Never fails on Windows XP and later; the check keeps a zero out of every division.
  counterHz_ = QueryPerformanceFrequency(&hz) && hz.QuadPart > 0 ? hz.QuadPart : 0;
}

std::uint64_t SystemHost::ReadFencedCounter() {
  return cpufreq::CounterClock::ReadFenced();
}

std::uint64_t SystemHost::ReadFencedCounterWithCpu(int& cpu) {
  return ReadCounterWithCpu(cpu);
}

CounterKind SystemHost::Counter() {
  return CounterKind::TimeStampCounter;
}

// CPUID leaf 1 sets EDX bit 4 when the processor has a time-stamp counter.
bool SystemHost::HasCounter() {
  return (Cpuid(kFeatureLeaf).Edx & kTimeStampCounterBit) != 0;
}

double SystemHost::DeclaredCounterHz() {
  return 0;
}

CpuidRegisters SystemHost::Cpuid(std::uint32_t leaf) {
  CpuidRegisters r;
  __cpuid_count(leaf, 0, r.Eax, r.Ebx, r.Ecx, r.Edx);
  return r;
}

std::int64_t SystemHost::ReadClockNanoseconds() {
  if (counterHz_ <= 0) {
    throw MeasureFailure(cpufreq::MeasureError::Failed,
                         "The performance counter (QueryPerformanceCounter) cannot be read");
  }
  return TicksToNanoseconds(PerformanceCount(), counterHz_);
}

std::int64_t SystemHost::MonotonicNanoseconds() {
  return counterHz_ > 0 ? TicksToNanoseconds(PerformanceCount(), counterHz_) : 0;
}

std::int64_t SystemHost::RealtimeNanoseconds() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const auto ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  return (ticks - kFiletimeAtUnixEpoch) * kNanosecondsPerFiletimeTick;
}

std::int64_t SystemHost::BoottimeNanoseconds() {
  return MonotonicNanoseconds() + SleptNanoseconds();
}

int SystemHost::CurrentCpu() {
  return SystemCurrentCpu();
}

std::vector<int> SystemHost::Affinity() {
  GROUP_AFFINITY affinity{};
  if (!GetThreadGroupAffinity(GetCurrentThread(), &affinity)) {
    return {};
  }
  const std::vector<ProcessorGroup> groups = Groups();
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

std::vector<int> SystemHost::PresentCpus() {
  return ActiveCpus(Groups());
}

std::vector<int> SystemHost::OnlineCpus() {
  return ActiveCpus(Groups());
}

// A thread runs in one processor group at a time: CPUs of two groups cannot be given together.
bool SystemHost::SetAffinity(const std::vector<int>& cpus) {
  const std::vector<ProcessorGroup> groups = Groups();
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

std::vector<RoundTrip> SystemHost::Exchange(int first, int second, int rounds) {
  return ExchangeThroughCacheLine(*this, first, second, rounds);
}

// Linux's files are not Windows' (and a path such as /proc/cpuinfo would name a file of the
// current drive), so none is read.
std::optional<std::string> SystemHost::ReadFile(const std::string&) {
  return std::nullopt;
}

const PvclockTimeInfo* SystemHost::PvclockRecord() {
  return nullptr;
}

Readout<PvclockScaling> SystemHost::Pvclock() {
  return Readout<PvclockScaling>::Missing(kNotOnWindows);
}

Readout<PerfTimeScaling> SystemHost::PerfPage() {
  return Readout<PerfTimeScaling>::Missing(kNotOnWindows);
}

Readout<std::string> SystemHost::KernelLog() {
  return Readout<std::string>::Missing(kNotOnWindows);
}

Readout<KernelTimeAdjustment> SystemHost::TimeAdjustment() {
  return Readout<KernelTimeAdjustment>::Missing(kNotOnWindows);
}

SystemKind SystemHost::System() {
  return SystemKind::Windows;
}

Readout<std::int64_t> SystemHost::PerformanceCounterHz() {
  if (counterHz_ <= 0) {
    return Readout<std::int64_t>::Missing("QueryPerformanceFrequency gives no frequency");
  }
  return Readout<std::int64_t>::Of(counterHz_);
}

Readout<std::uint32_t> SystemHost::ProcessorMegahertz() {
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

void SystemHost::RunAddBlocks(std::uint64_t blocks) {
  RunDependentAdds(blocks);
}

std::uint64_t SystemHost::AdditionsPerBlock() {
  return kAdditionsPerBlock;
}

}  // namespace engine
