#include "platform/Counters.h"

#include <time.h>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#error "The time-stamp counter is read with rdtsc: build on an x86-64 or x86 processor."
#endif

namespace platform {

namespace {
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
}

CycleReading ReadTimeStampCounter() {
  const unsigned long long count = __rdtsc();
  return CycleReading{static_cast<std::uint32_t>(count >> 32), static_cast<std::uint32_t>(count)};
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

}  // namespace platform
