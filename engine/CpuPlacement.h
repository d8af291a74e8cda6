#pragma once
// Which CPUs the process may use, and moving the calling thread onto one of them: each CPU
// has its own time-stamp counter, and reading one CPU's counter means running there.

#include <sched.h>

#include <vector>

namespace engine {

class CpuPlacement {
 public:
  virtual ~CpuPlacement() = default;
  // The CPUs this process may run on, in ascending order.
  virtual std::vector<int> AllowedCpus() = 0;
  // Holds the calling thread on cpu alone. False when the system refuses.
  virtual bool MoveTo(int cpu) = 0;
  // Gives the calling thread the affinity it had before its first MoveTo.
  virtual void Restore() = 0;
};

class SystemCpuPlacement : public CpuPlacement {
 public:
  std::vector<int> AllowedCpus() override;
  bool MoveTo(int cpu) override;
  void Restore() override;

 private:
  cpu_set_t saved_{};
  bool hasSaved_ = false;
};

// Holds the calling thread on cpu (for a thread of its own, such as the far end of an
// exchange). False when the system refuses.
bool HoldThreadOn(int cpu);

}  // namespace engine
