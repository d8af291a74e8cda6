#include "engine/CounterWithCpu.h"

#include <cpuid.h>
#include <sched.h>

#include "cpufreq/CounterClock.h"

namespace engine {

namespace {

constexpr unsigned int kExtendedFeatureLeaf = 0x80000001U;
constexpr unsigned int kRdtscpBit = 1U << 27;

bool HasRdtscp() {
  unsigned int eax = 0;
  unsigned int ebx = 0;
  unsigned int ecx = 0;
  unsigned int edx = 0;
  // __get_cpuid asks for the highest extended leaf first and fails above it.
  return __get_cpuid(kExtendedFeatureLeaf, &eax, &ebx, &ecx, &edx) != 0 && (edx & kRdtscpBit) != 0;
}

}  // namespace

std::uint64_t ReadCounterWithCpu(int& cpu) noexcept {
  static const bool rdtscp = HasRdtscp();
  if (rdtscp) {
    return cpufreq::CounterClock::ReadFencedWithCpu(cpu);
  }
  const std::uint64_t count = cpufreq::CounterClock::ReadFenced();
  cpu = sched_getcpu();
  return count;
}

}  // namespace engine
