#pragma once
// A machine for tests: counter readings come from queues, and when a queue runs dry from a
// steady simulated clock; messages are captured instead of shown.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/Machine.h"

namespace testing_support {

class ScriptedMachine : public platform::Machine {
 public:
  // Scripted readings, used first, in order.
  std::deque<std::uint64_t> CycleReads;
  std::deque<std::int64_t> CounterReads;

  // The steady clock behind an empty queue: every counter read (of either kind) advances
  // simulated time by StepNanoseconds; the cycle counter runs at CycleHz from CycleOrigin and
  // the performance counter at PerformanceHz.
  bool HasCounter = true;
  std::int64_t PerformanceHz = 1000000000;
  std::uint64_t CycleHz = 2000000000;
  std::uint64_t CycleOrigin = 0;
  std::int64_t StepNanoseconds = 1000;
  std::int64_t NowNanoseconds = 0;

  platform::LocalDateTime LocalTime;

  // What happened. Calls holds one letter per call, in order: F for the performance counter's
  // frequency, P for its count, C for a time-stamp read, L for the local time.
  std::vector<std::string> Messages;
  std::string Calls;
  int CycleReadCount = 0;
  int CounterReadCount = 0;
  int LocalTimeReadCount = 0;

  platform::CycleReading ReadTimeStampCounter() override;
  bool QueryPerformanceFrequency(std::int64_t& ticksPerSecond) override;
  bool QueryPerformanceCounter(std::int64_t& ticks) override;
  platform::LocalDateTime ReadLocalTime() override;
  void ShowMessage(const std::string& text) override;

  // The cycle count of the steady clock at the current simulated time.
  std::uint64_t SteadyCycles() const;
};

}  // namespace testing_support
