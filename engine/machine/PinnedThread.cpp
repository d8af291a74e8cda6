#include "engine/machine/PinnedThread.h"

namespace engine {

PinnedThread::PinnedThread(Host& host, int cpu) : host_(host), saved_(host.Affinity()) {
  const int target = cpu == kCurrentCpu ? host.CurrentCpu() : cpu;
  if (saved_.empty() || target < 0) {
    return;
  }
  // A thread already held on that CPU alone needs no change, and none to give back.
  if (saved_ == std::vector<int>{target} || host.SetAffinity({target})) {
    cpu_ = target;
  }
}

PinnedThread::~PinnedThread() {
  if (cpu_ >= 0 && saved_ != std::vector<int>{cpu_}) {
    // Best effort: a failure leaves the thread on one CPU, which costs only scheduling freedom.
    host_.SetAffinity(saved_);
  }
}

}  // namespace engine
