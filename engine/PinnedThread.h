#pragma once
// Holds the calling thread on the processor it runs on for as long as the object lives: a move to
// another processor between two counter reads would mix two processors' counters, which need
// not agree. The thread's earlier affinity comes back on every way out, exceptions included.

#include "engine/PreciseCounters.h"

namespace engine {

class PinnedThread {
 public:
  explicit PinnedThread(engine::PreciseCounters& counters)
      : counters_(counters), cpu_(counters.PinToCurrentCpu()) {}
  ~PinnedThread() {
    if (cpu_ >= 0) {
      counters_.RestoreAffinity();
    }
  }
  PinnedThread(const PinnedThread&) = delete;
  PinnedThread& operator=(const PinnedThread&) = delete;

  // The processor the thread is held on; -1 when it could not be pinned and runs as before.
  int Cpu() const { return cpu_; }

 private:
  engine::PreciseCounters& counters_;
  int cpu_;
};

}  // namespace engine
