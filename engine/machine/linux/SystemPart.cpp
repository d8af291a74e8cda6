// The real machine's system on Linux: the clocks through clock_gettime, the CPUs through sched
// and sysfs, and the kernel's files, pages and log.

#include <fcntl.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "engine/base/MeasureFailure.h"
#include "engine/kernel/CpuList.h"
#include "engine/kernel/TimeNamespace.h"
#include "engine/machine/RealMachine.h"
#include "engine/machine/linux/KernelInterfaces.h"
#include "engine/machine/linux/Timespec.h"

namespace engine {

const char* const kSystemReferenceClock = "CLOCK_MONOTONIC_RAW";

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

std::int64_t RealMachine::ReadClockNanoseconds() {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0) {
    throw MeasureFailure(tscrate::MeasureError::Failed,
                         std::string("The clock ") + kSystemReferenceClock + " cannot be read");
  }
  return NanosecondsOf(now);
}

std::int64_t RealMachine::MonotonicNanoseconds() {
  return Nanoseconds(CLOCK_MONOTONIC);
}

std::int64_t RealMachine::RealtimeNanoseconds() {
  return Nanoseconds(CLOCK_REALTIME);
}

std::int64_t RealMachine::BoottimeNanoseconds() {
  return Nanoseconds(CLOCK_BOOTTIME);
}

int RealMachine::CurrentCpu() {
  return sched_getcpu();
}

std::vector<int> RealMachine::Affinity() {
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

std::vector<int> RealMachine::PresentCpus() {
  return CpuListFile(kPresentCpusPath);
}

std::vector<int> RealMachine::OnlineCpus() {
  return CpuListFile(kOnlineCpusPath);
}

bool RealMachine::SetAffinity(const std::vector<int>& cpus) {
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

std::optional<std::string> RealMachine::ReadFile(const std::string& path) {
  return ReadWholeFile(path);
}

namespace {

// The time namespace's offset of CLOCK_MONOTONIC, read once, as the pages it helps to find are
// found once. 0 when unreadable: the kernel's line then disagrees with the clock and is refused.
std::int64_t NamespaceOffset(FileReader& files) {
  static const std::int64_t offset = ReadMonotonicOffset(files).Value.value_or(0);
  return offset;
}

}  // namespace

const PvclockTimeInfo* RealMachine::PvclockRecord() {
  return FindVdsoPvclockRecord(NamespaceOffset(*this)).Value.value_or(nullptr);
}

Readout<PvclockScaling> RealMachine::Pvclock() {
  const Readout<const PvclockTimeInfo*> record = FindVdsoPvclockRecord(NamespaceOffset(*this));
  if (!record.Value) {
    return Readout<PvclockScaling>::Missing(record.Reason);
  }
  return ReadPvclockScaling(**record.Value);
}

Readout<KernelClockReading> RealMachine::KernelClock() {
  return ReadVdsoKernelClock(NamespaceOffset(*this));
}

const std::uint32_t* RealMachine::KernelClockModeWord() {
  const Readout<VdsoClockPage>& found = FindVdsoClockPage(NamespaceOffset(*this));
  return found.Value ? VdsoClockModeWord(found.Value->Page, found.Value->Layout) : nullptr;
}

Readout<PerfTimeScaling> RealMachine::PerfPage() {
  return ReadPerfTimeScaling();
}

Readout<std::string> RealMachine::KernelLog() {
  return ReadKernelLog();
}

Readout<KernelTimeAdjustment> RealMachine::TimeAdjustment() {
  return ReadKernelTimeAdjustment();
}

SystemFacts RealMachine::Facts() {
  SystemFacts facts;
  facts.ReferenceClock = kSystemReferenceClock;
  return facts;
}

Readout<std::int64_t> RealMachine::PerformanceCounterHz() {
  return Readout<std::int64_t>::Missing("only on Windows");
}

Readout<std::uint32_t> RealMachine::ProcessorMegahertz() {
  return Readout<std::uint32_t>::Missing("only on Windows");
}

}  // namespace engine
