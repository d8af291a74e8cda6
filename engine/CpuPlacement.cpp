/*
 * Saves the calling thread's affinity at the first move and puts it back on Restore, which
 * therefore has to run on the thread that moved.
 */
#include "engine/CpuPlacement.h"

#include <pthread.h>

namespace engine {

std::vector<int> SystemCpuPlacement::AllowedCpus() {
  cpu_set_t allowed{};
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    return cpus;
  }
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(static_cast<std::size_t>(cpu), &allowed)) {
      cpus.push_back(cpu);
    }
  }
  return cpus;
}

bool SystemCpuPlacement::MoveTo(int cpu) {
  // Only the first move saves: after moves to 2 and then 5, Restore still returns to the original
  // set. If saving fails the thread stays put.
  if (!hasSaved_) {
    if (pthread_getaffinity_np(pthread_self(), sizeof saved_, &saved_) != 0) {
      return false;
    }
    hasSaved_ = true;
  }
  return HoldThreadOn(cpu);
}

void SystemCpuPlacement::Restore() {
  if (hasSaved_) {
    // Best effort: a failure leaves the thread on one CPU, which costs only scheduling freedom.
    pthread_setaffinity_np(pthread_self(), sizeof saved_, &saved_);
    hasSaved_ = false;
  }
}

bool HoldThreadOn(int cpu) {
  // Checked before the cast below, where a negative number would become a huge index.
  if (cpu < 0 || cpu >= CPU_SETSIZE) {
    return false;
  }
  cpu_set_t only{};
  CPU_ZERO(&only);
  CPU_SET(static_cast<std::size_t>(cpu), &only);
  return pthread_setaffinity_np(pthread_self(), sizeof only, &only) == 0;
}

}  // namespace engine
