#pragma once
// What the precise measurement and the core-clock estimate need of the machine: a fenced read of
// the time-stamp counter, the raw monotonic clock, and pinning the thread to one processor.
// The programs pass the real machine; tests pass a script.

#include <sched.h>

#include <cstdint>

namespace engine {

class PreciseCounters {
 public:
  virtual ~PreciseCounters() = default;

  // The time-stamp counter, fenced on both sides (lfence; rdtsc; lfence): the read waits for
  // every earlier instruction and nothing later starts before it, so a clock read placed
  // between two of these reads really lies between them.
  virtual std::uint64_t ReadFencedCounter() = 0;

  // CLOCK_MONOTONIC_RAW in nanoseconds. Throws engine::Error when the clock cannot be read.
  virtual std::int64_t ReadClockNanoseconds() = 0;

  // Pins the calling thread to the processor it is running on and remembers the affinity it
  // had. Returns that processor's number, or -1 when the thread could not be pinned (it then
  // runs as before).
  virtual int PinToCurrentCpu() = 0;

  // Gives the thread back the affinity it had before the last successful PinToCurrentCpu.
  virtual void RestoreAffinity() = 0;
};

// The real counters of the processor the calling thread runs on.
class SystemPreciseCounters : public PreciseCounters {
 public:
  std::uint64_t ReadFencedCounter() override;
  std::int64_t ReadClockNanoseconds() override;
  int PinToCurrentCpu() override;
  void RestoreAffinity() override;

 private:
  cpu_set_t savedAffinity_{};
  bool hasSavedAffinity_ = false;
};

}  // namespace engine
