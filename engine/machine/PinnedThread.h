#pragma once
// Holds the calling thread on one CPU for as long as the object lives: a move to another CPU
// between two counter reads would mix two CPUs' counters, which need not agree. The thread's
// earlier affinity comes back on every way out, exceptions included.

#include <vector>

#include "engine/machine/Host.h"

namespace engine {

class PinnedThread {
 public:
  // Stands for the CPU the thread runs on when the guard is made.
  static constexpr int kCurrentCpu = -1;

  explicit PinnedThread(Host& host, int cpu = kCurrentCpu);
  ~PinnedThread();
  PinnedThread(const PinnedThread&) = delete;
  PinnedThread& operator=(const PinnedThread&) = delete;

  // The CPU the thread is held on; -1 when it could not be held and runs as before.
  int Cpu() const { return cpu_; }

 private:
  Host& host_;
  std::vector<int> saved_;
  int cpu_ = -1;
};

}  // namespace engine
