#include "engine/PreciseCounters.h"

#include <pthread.h>
#include <time.h>
#include <x86intrin.h>

#include "engine/Errors.h"

namespace engine {

namespace {
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
}

std::uint64_t SystemPreciseCounters::ReadFencedCounter() {
  // The first fence keeps earlier instructions (the clock read of a bracket) from finishing
  // after the counter is sampled; the second keeps later ones from starting before it.
  _mm_lfence();
  const std::uint64_t count = __rdtsc();
  _mm_lfence();
  return count;
}

std::int64_t SystemPreciseCounters::ReadClockNanoseconds() {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0) {
    throw Error("The clock CLOCK_MONOTONIC_RAW cannot be read");
  }
  return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

int SystemPreciseCounters::PinToCurrentCpu() {
  const pthread_t self = pthread_self();
  cpu_set_t previous{};
  if (pthread_getaffinity_np(self, sizeof previous, &previous) != 0) {
    return -1;
  }
  const int cpu = sched_getcpu();
  if (cpu < 0 || cpu >= CPU_SETSIZE) {
    return -1;
  }
  cpu_set_t only{};
  CPU_ZERO(&only);
  CPU_SET(static_cast<std::size_t>(cpu), &only);
  if (pthread_setaffinity_np(self, sizeof only, &only) != 0) {
    return -1;
  }
  savedAffinity_ = previous;
  hasSavedAffinity_ = true;
  return cpu;
}

void SystemPreciseCounters::RestoreAffinity() {
  if (!hasSavedAffinity_) {
    return;
  }
  // Best effort: a failure leaves the thread pinned, which costs nothing but scheduling freedom.
  pthread_setaffinity_np(pthread_self(), sizeof savedAffinity_, &savedAffinity_);
  hasSavedAffinity_ = false;
}

}  // namespace engine
