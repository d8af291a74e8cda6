#include "platform/Counters.h"

#include "cpufreq/CounterClock.h"
#include "cpufreq/Platform.h"

#if CPUFREQ_WINDOWS
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// winnt.h names its own rdtsc macro after the function below.
#undef ReadTimeStampCounter
#else
#include <time.h>
#endif

#if !CPUFREQ_X86_64
#error "The time-stamp counter is read with rdtsc: build on an x86-64 processor."
#endif

namespace platform {

// The library's own unfenced read of the counter (rdtsc).
CycleReading ReadTimeStampCounter() {
  const std::uint64_t count = cpufreq::CounterClock::Read();
  return CycleReading{static_cast<std::uint32_t>(count >> 32), static_cast<std::uint32_t>(count)};
}

#if CPUFREQ_WINDOWS

// The system's own performance counter. Its rate is fixed at boot and the calls cannot fail on
// any Windows this program runs on; a refusal would still be reported as on Linux.
bool QueryPerformanceFrequency(std::int64_t& ticksPerSecond) {
  LARGE_INTEGER frequency{};
  if (::QueryPerformanceFrequency(&frequency) == 0 || frequency.QuadPart <= 0) {
    ticksPerSecond = 0;
    return false;
  }
  ticksPerSecond = frequency.QuadPart;
  return true;
}

bool QueryPerformanceCounter(std::int64_t& ticks) {
  LARGE_INTEGER now{};
  if (::QueryPerformanceCounter(&now) == 0) {
    ticks = 0;
    return false;
  }
  ticks = now.QuadPart;
  return true;
}

#else

namespace {
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
}

bool QueryPerformanceFrequency(std::int64_t& ticksPerSecond) {
  timespec resolution{};
  if (clock_getres(CLOCK_MONOTONIC_RAW, &resolution) != 0) {
    ticksPerSecond = 0;
    return false;
  }
  ticksPerSecond = kNanosecondsPerSecond;
  return true;
}

bool QueryPerformanceCounter(std::int64_t& ticks) {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0) {
    ticks = 0;
    return false;
  }
  ticks = static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
  return true;
}

#endif

}  // namespace platform
