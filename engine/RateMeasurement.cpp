#include "cpufreq/RateMeasurement.h"

#include <cpuid.h>

#include "engine/MeasureOn.h"
#include "engine/PreciseCounters.h"

namespace cpufreq {

namespace {

// CPUID leaf 1 sets this bit of EDX when the processor has a time-stamp counter.
constexpr unsigned kTimeStampCounterBit = 1U << 4;

bool HasTimeStampCounter() {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
    return false;
  }
  return (edx & kTimeStampCounterBit) != 0;
}

}  // namespace

RateResult MeasureRate(std::chrono::nanoseconds wait, const MeasureSettings& settings) noexcept {
  if (!HasTimeStampCounter()) {
    return detail::Failure(MeasureError::NoCounter);
  }
  engine::SystemPreciseCounters counters;
  return detail::MeasureOn(counters, wait, settings);
}

}  // namespace cpufreq
