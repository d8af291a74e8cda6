/*
 * Plays a machine's counters, clock and message display from memory. A counter read first uses up
 * its queue of scripted values; once that is empty, it moves the shared simulated time on by a
 * step and derives its count from it, so both counters follow one clock. Counter, frequency and
 * local time reads each add a letter to Calls, which records their order.
 */
#include "tests/support/ScriptedMachine.h"

namespace testing_support {

namespace {
__extension__ typedef unsigned __int128 Wide;
}

std::uint64_t ScriptedMachine::SteadyCycles() const {
  // 128-bit product: simulated hours at GHz rates overflow 64 bits before the division.
  const auto cycles = static_cast<Wide>(NowNanoseconds) * CycleHz / 1000000000u;
  return CycleOrigin + static_cast<std::uint64_t>(cycles);
}

platform::CycleReading ScriptedMachine::ReadTimeStampCounter() {
  ++CycleReadCount;
  Calls += 'C';
  std::uint64_t count = 0;
  if (!CycleReads.empty()) {
    count = CycleReads.front();
    CycleReads.pop_front();
  } else {
    // The step comes before the count is taken; scripted values leave the simulated time where it
    // was.
    NowNanoseconds += StepNanoseconds;
    count = SteadyCycles();
  }
  return platform::CycleReading{static_cast<std::uint32_t>(count >> 32),
                                static_cast<std::uint32_t>(count)};
}

bool ScriptedMachine::QueryPerformanceFrequency(std::int64_t& ticksPerSecond) {
  Calls += 'F';
  ticksPerSecond = HasCounter ? PerformanceHz : 0;
  return HasCounter;
}

bool ScriptedMachine::QueryPerformanceCounter(std::int64_t& ticks) {
  ++CounterReadCount;
  Calls += 'P';
  if (!CounterReads.empty()) {
    ticks = CounterReads.front();
    CounterReads.pop_front();
  } else {
    NowNanoseconds += StepNanoseconds;
    ticks = static_cast<std::int64_t>(static_cast<Wide>(NowNanoseconds) *
                                      static_cast<Wide>(PerformanceHz) / 1000000000u);
  }
  // Even when this is false, ticks has been written and a scripted value used up.
  return HasCounter;
}

platform::LocalDateTime ScriptedMachine::ReadLocalTime() {
  ++LocalTimeReadCount;
  Calls += 'L';
  return LocalTime;
}

void ScriptedMachine::ShowMessage(const std::string& text) {
  Messages.push_back(text);
}

}  // namespace testing_support
