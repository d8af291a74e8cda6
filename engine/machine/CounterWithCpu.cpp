#include "engine/machine/CounterWithCpu.h"

#if defined(__x86_64__)
#include <cpuid.h>

#include "engine/kernel/Cpuid.h"
#endif

#include "cpufreq/CounterClock.h"

namespace engine {

namespace {

// ReadFenced and then the system's number for the CPU: a thread moved between the two goes unseen.
std::uint64_t ReadThenAskKernel(int& cpu) noexcept {
  const std::uint64_t count = cpufreq::CounterClock::ReadFenced();
  cpu = SystemCurrentCpu();
  return count;
}

#if defined(__x86_64__)
constexpr int kAuxCheckAttempts = 3;

bool HasRdtscp() {
  unsigned int eax = 0;
  unsigned int ebx = 0;
  unsigned int ecx = 0;
  unsigned int edx = 0;
  // __get_cpuid asks for the highest extended leaf first and fails above it.
  return __get_cpuid(kExtendedFeatureLeaf, &eax, &ebx, &ecx, &edx) != 0 && (edx & kRdtscpBit) != 0;
}

// Whether rdtscp names the CPU as the system does. Linux writes each CPU's number into its
// IA32_TSC_AUX, but under some hypervisors the guest's rdtscp reads a value of the host's (seen on
// a 2-CPU guest: 243 on CPU 0 and 277 on CPU 1), which would make every measurement look moved.
// Compared with the system's number on a CPU the thread stayed on for the whole comparison.
bool AuxNamesTheCpu() {
  for (int attempt = 0; attempt < kAuxCheckAttempts; ++attempt) {
    const int before = SystemCurrentCpu();
    unsigned int aux = 0;
    __builtin_ia32_rdtscp(&aux);
    if (before >= 0 && SystemCurrentCpu() == before) {
      return static_cast<int>(aux & cpufreq::CounterClock::kCpuBitsOfTscAux) == before;
    }
  }
  return false;
}
#endif

}  // namespace

std::uint64_t ReadCounterWithCpu(int& cpu) noexcept {
#if defined(__x86_64__)
  static const bool oneInstruction = HasRdtscp() && AuxNamesTheCpu();
  if (oneInstruction) {
    unsigned int aux = 0;
    const std::uint64_t count = __builtin_ia32_rdtscp(&aux);
    __builtin_ia32_lfence();
    cpu = static_cast<int>(aux & cpufreq::CounterClock::kCpuBitsOfTscAux);
    return count;
  }
#endif
  return ReadThenAskKernel(cpu);
}

}  // namespace engine
