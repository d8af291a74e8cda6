#include "engine/CounterWithCpu.h"

#include <sched.h>
#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "cpufreq/CounterClock.h"

namespace engine {

#if defined(__x86_64__)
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
#else
// Other processors have no instruction that gives the CPU with the count: the counter's own
// header asks the kernel beside the read.
std::uint64_t ReadCounterWithCpu(int& cpu) noexcept {
  return cpufreq::CounterClock::ReadFencedWithCpu(cpu);
}
#endif

}  // namespace engine
