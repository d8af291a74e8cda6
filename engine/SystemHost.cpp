/*
 * Implements Host on the running Linux system: counter and clock readings, CPUID, the calling
 * thread's affinity, the CPU lists of sysfs and the kernel's own figures. A clock that cannot be
 * read throws MeasureFailure, while CPU lists and an affinity that cannot be read come back empty.
 */
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <fstream>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "cpufreq/CounterClock.h"
#include "engine/AddChain.h"
#include "engine/BootLog.h"
#include "engine/CounterWithCpu.h"
#include "engine/CpuList.h"
#include "engine/Host.h"
#include "engine/MeasureFailure.h"
#include "engine/Units.h"

namespace engine {

namespace {

constexpr std::uint32_t kFeatureLeaf = 1;
constexpr std::uint32_t kTimeStampCounterBit = 1U << 4;

std::vector<int> CpuListFile(const char* path) {
  std::ifstream file(path);
  std::string line;
  if (!std::getline(file, line)) {
    return {};
  }
  return ParseCpuList(line);
}
}  // namespace

std::uint64_t SystemHost::ReadFencedCounter() {
  return cpufreq::CounterClock::ReadFenced();
}

std::uint64_t SystemHost::ReadFencedCounterWithCpu(int& cpu) {
  return ReadCounterWithCpu(cpu);
}

std::int64_t SystemHost::ReadClockNanoseconds() {
  timespec now{};
  // CLOCK_MONOTONIC_RAW is not slewed by NTP, so a rate measured against it is not bent by the
  // kernel's time adjustments.
  if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0) {
    throw MeasureFailure(cpufreq::MeasureError::Failed,
                         "The clock CLOCK_MONOTONIC_RAW cannot be read");
  }
  // 5 s and 250 ns give 5,000,000,250. In 64 bits the sum has room for about 292 years.
  return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

// CPUID on x86-64; other processors have none and answer zeros, which every reader takes as a
// leaf not reported.
CpuidRegisters SystemHost::Cpuid(std::uint32_t leaf) {
  CpuidRegisters r;
#if defined(__x86_64__)
  __cpuid_count(leaf, 0, r.Eax, r.Ebx, r.Ecx, r.Edx);
#else
  static_cast<void>(leaf);
#endif
  return r;
}

// x86-64: CPUID leaf 1 sets EDX bit 4 when the processor has a time-stamp counter. aarch64's
// generic timer is architectural, and elsewhere the library reads the clock as its counter.
bool SystemHost::HasCounter() {
#if defined(__x86_64__)
  return (Cpuid(kFeatureLeaf).Edx & kTimeStampCounterBit) != 0;
#else
  return true;
#endif
}

int SystemHost::CurrentCpu() {
  // A failure gives -1. Unless the thread is pinned, it may have moved on by the time the caller
  // uses the answer.
  return sched_getcpu();
}

std::vector<int> SystemHost::Affinity() {
  cpu_set_t allowed{};
  std::vector<int> cpus;
  // The fixed set covers CPU_SETSIZE CPUs; the call fails when the kernel's own mask is larger,
  // and the list is then empty.
  if (pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) != 0) {
    return cpus;
  }
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(static_cast<std::size_t>(cpu), &allowed)) {
      cpus.push_back(cpu);
    }
  }
  return cpus;
}

std::vector<int> SystemHost::PresentCpus() {
  return CpuListFile("/sys/devices/system/cpu/present");
}

std::vector<int> SystemHost::OnlineCpus() {
  return CpuListFile("/sys/devices/system/cpu/online");
}

bool SystemHost::SetAffinity(const std::vector<int>& cpus) {
  cpu_set_t only{};
  CPU_ZERO(&only);
  for (const int cpu : cpus) {
    // One number out of range refuses the whole list before the system call, so the thread's
    // affinity stays as it was. A duplicate only sets the same bit again.
    if (cpu < 0 || cpu >= CPU_SETSIZE) {
      return false;
    }
    CPU_SET(static_cast<std::size_t>(cpu), &only);
  }
  // An empty list is refused without asking the kernel, since a thread must be allowed at least
  // one CPU.
  return !cpus.empty() && pthread_setaffinity_np(pthread_self(), sizeof only, &only) == 0;
}

std::vector<RoundTrip> SystemHost::Exchange(int first, int second, int rounds) {
  return ExchangeThroughCacheLine(*this, first, second, rounds);
}

ClockContext SystemHost::Context() {
  return ReadClockContext("/", ReadCpuDeclarations(*this));
}

Readout<PvclockScaling> SystemHost::Pvclock() {
  return ReadVdsoPvclockScaling();
}

Readout<PerfTimeScaling> SystemHost::PerfPage() {
  return ReadPerfTimeScaling();
}

Readout<std::string> SystemHost::KernelLog() {
  return ReadKernelLog();
}

Readout<KernelTimeAdjustment> SystemHost::TimeAdjustment() {
  return ReadKernelTimeAdjustment();
}

std::string SystemHost::AvailableClockSources() {
  std::ifstream file("/sys/devices/system/clocksource/clocksource0/available_clocksource");
  std::string line;
  // An unreadable file leaves the line empty, which is then the answer.
  std::getline(file, line);
  while (!line.empty() && line.back() == ' ') {
    line.pop_back();  // the kernel ends the list with a space
  }
  return line;
}

void SystemHost::RunAddBlocks(std::uint64_t blocks) {
  RunDependentAdds(blocks);
}

std::uint64_t SystemHost::AdditionsPerBlock() {
  return kAdditionsPerBlock;
}

}  // namespace engine
