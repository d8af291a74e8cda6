#include "engine/machine/linux/SystemHost.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "cpufreq/CounterClock.h"
#include "engine/base/MeasureFailure.h"
#include "engine/base/Timespec.h"
#include "engine/kernel/CpuList.h"
#include "engine/machine/AddChain.h"
#include "engine/machine/CounterExchange.h"
#include "engine/machine/CounterWithCpu.h"

namespace engine {

namespace {

constexpr const char* kPresentCpusPath = "/sys/devices/system/cpu/present";
constexpr const char* kOnlineCpusPath = "/sys/devices/system/cpu/online";

std::vector<int> CpuListFile(const char* path) {
  return ParseCpuList(ReadWholeFile(path).value_or(""));
}

// CLOCK_MONOTONIC, CLOCK_REALTIME and CLOCK_BOOTTIME cannot fail with a valid buffer.
std::int64_t Nanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return NanosecondsOf(now);
}

}  // namespace

// With the system calls themselves, not a stream: the first of the clocks' reads would otherwise
// pay for setting up the streams' locale, a tenth of a millisecond or more.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(file, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      close(file);
      return std::nullopt;
    }
    if (got == 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(file);
  return text;
}

std::uint64_t SystemHost::ReadFencedCounter() {
  return cpufreq::CounterClock::ReadFenced();
}

std::uint64_t SystemHost::ReadFencedCounterWithCpu(int& cpu) {
  return ReadCounterWithCpu(cpu);
}

CounterKind SystemHost::Counter() {
#if defined(__x86_64__)
  return CounterKind::TimeStampCounter;
#elif defined(__aarch64__)
  return CounterKind::GenericTimer;
#else
  return CounterKind::None;
#endif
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

double SystemHost::DeclaredCounterHz() {
#if defined(__aarch64__)
  std::uint64_t hz = 0;
  asm volatile("mrs %0, cntfrq_el0" : "=r"(hz));
  return static_cast<double>(hz);
#else
  return 0;
#endif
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

std::int64_t SystemHost::ReadClockNanoseconds() {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0) {
    throw MeasureFailure(cpufreq::MeasureError::Failed,
                         "The clock CLOCK_MONOTONIC_RAW cannot be read");
  }
  return NanosecondsOf(now);
}

std::int64_t SystemHost::MonotonicNanoseconds() {
  return Nanoseconds(CLOCK_MONOTONIC);
}

std::int64_t SystemHost::RealtimeNanoseconds() {
  return Nanoseconds(CLOCK_REALTIME);
}

std::int64_t SystemHost::BoottimeNanoseconds() {
  return Nanoseconds(CLOCK_BOOTTIME);
}

int SystemCurrentCpu() noexcept {
  return sched_getcpu();
}

int SystemHost::CurrentCpu() {
  return SystemCurrentCpu();
}

std::vector<int> SystemHost::Affinity() {
  cpu_set_t allowed{};
  std::vector<int> cpus;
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
  return CpuListFile(kPresentCpusPath);
}

std::vector<int> SystemHost::OnlineCpus() {
  return CpuListFile(kOnlineCpusPath);
}

bool SystemHost::SetAffinity(const std::vector<int>& cpus) {
  cpu_set_t only{};
  CPU_ZERO(&only);
  for (const int cpu : cpus) {
    if (cpu < 0 || cpu >= CPU_SETSIZE) {
      return false;
    }
    CPU_SET(static_cast<std::size_t>(cpu), &only);
  }
  return !cpus.empty() && pthread_setaffinity_np(pthread_self(), sizeof only, &only) == 0;
}

std::vector<RoundTrip> SystemHost::Exchange(int first, int second, int rounds) {
  return ExchangeThroughCacheLine(*this, first, second, rounds);
}

std::optional<std::string> SystemHost::ReadFile(const std::string& path) {
  return ReadWholeFile(path);
}

const PvclockTimeInfo* SystemHost::PvclockRecord() {
  return FindVdsoPvclockRecord().Value.value_or(nullptr);
}

Readout<PvclockScaling> SystemHost::Pvclock() {
  const Readout<const PvclockTimeInfo*> record = FindVdsoPvclockRecord();
  if (!record.Value) {
    return Readout<PvclockScaling>::Missing(record.Reason);
  }
  return ReadPvclockScaling(**record.Value);
}

Readout<KernelClockReading> SystemHost::KernelClock() {
  return ReadVdsoKernelClock();
}

const std::uint32_t* SystemHost::KernelClockModeWord() {
  const Readout<VdsoClockPage>& found = FindVdsoClockPage();
  return found.Value ? VdsoClockModeWord(found.Value->Page, found.Value->Layout) : nullptr;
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

void SystemHost::RunAddBlocks(std::uint64_t blocks) {
  RunDependentAdds(blocks);
}

std::uint64_t SystemHost::AdditionsPerBlock() {
  return kAdditionsPerBlock;
}

}  // namespace engine
