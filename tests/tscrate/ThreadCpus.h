#pragma once
// The calling thread's CPUs, read and set through the system itself rather than the library, so
// that a test sees what the library leaves behind. Windows: processor group 0 alone, which is
// every processor of a machine with 64 or fewer.

#include <vector>

#include "tscrate/Platform.h"

#if TSCRATE_WINDOWS
#include <windows.h>
#else
#include <sched.h>
#endif

namespace testing_support {

inline std::vector<int> ThreadCpus() {
  std::vector<int> cpus;
#if TSCRATE_WINDOWS
  GROUP_AFFINITY affinity{};
  if (GetThreadGroupAffinity(GetCurrentThread(), &affinity) && affinity.Group == 0) {
    for (int cpu = 0; cpu < 64; ++cpu) {
      if ((affinity.Mask >> cpu & 1U) != 0) {
        cpus.push_back(cpu);
      }
    }
  }
#else
  cpu_set_t set{};
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(static_cast<std::size_t>(cpu), &set)) {
        cpus.push_back(cpu);
      }
    }
  }
#endif
  return cpus;
}

inline bool HoldThreadOn(const std::vector<int>& cpus) {
#if TSCRATE_WINDOWS
  KAFFINITY mask = 0;
  for (const int cpu : cpus) {
    if (cpu < 0 || cpu >= 64) {
      return false;
    }
    mask |= KAFFINITY{1} << cpu;
  }
  return mask != 0 && SetThreadAffinityMask(GetCurrentThread(), mask) != 0;
#else
  cpu_set_t set{};
  CPU_ZERO(&set);
  for (const int cpu : cpus) {
    if (cpu < 0 || cpu >= CPU_SETSIZE) {
      return false;
    }
    CPU_SET(static_cast<std::size_t>(cpu), &set);
  }
  return !cpus.empty() && sched_setaffinity(0, sizeof set, &set) == 0;
#endif
}

}  // namespace testing_support
