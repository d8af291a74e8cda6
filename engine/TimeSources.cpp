/*
 * Reads the counter and the system's two clocks for the engine. The methods of SystemTimeSources
 * go through the same free functions that serve as the fallback, so both paths give the same
 * clocks in the same unit.
 */
#include "engine/TimeSources.h"

#include <time.h>

#include "cpufreq/CounterClock.h"
#include "engine/Units.h"

namespace engine {

namespace {

std::int64_t Nanoseconds(clockid_t clock) noexcept {
  timespec now{};
  clock_gettime(clock, &now);  // cannot fail for these two clocks
  return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

}  // namespace

std::int64_t MonotonicNanoseconds() noexcept {
  return Nanoseconds(CLOCK_MONOTONIC);
}

std::int64_t RealtimeNanoseconds() noexcept {
  return Nanoseconds(CLOCK_REALTIME);
}

std::uint64_t SystemTimeSources::Counter() {
  return cpufreq::CounterClock::ReadFenced();
}

std::int64_t SystemTimeSources::Monotonic() {
  return MonotonicNanoseconds();
}

std::int64_t SystemTimeSources::Realtime() {
  return RealtimeNanoseconds();
}

}  // namespace engine
