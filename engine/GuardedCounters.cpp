#include "engine/GuardedCounters.h"

#include "engine/Errors.h"
#include "engine/PreciseFrequency.h"

namespace cpufreq::detail {

std::uint64_t GuardedCounters::ReadFencedCounter() {
  const std::uint64_t counter = inner_.ReadFencedCounter();
  // Compared as a signed step, so that a counter wrapping past 2^64 during the wait (which the
  // measurement handles) is a step forward.
  if (hasCounter_ && static_cast<std::int64_t>(counter - lastCounter_) < 0) {
    throw MeasureFailure{MeasureError::ClockWentBackwards, {}};
  }
  lastCounter_ = counter;
  hasCounter_ = true;
  return counter;
}

std::int64_t GuardedCounters::ReadClockNanoseconds() {
  std::int64_t clock = 0;
  try {
    clock = inner_.ReadClockNanoseconds();
  } catch (const engine::Error& error) {
    throw MeasureFailure{MeasureError::Failed, error.Message()};
  }
  if (clock < lastClock_) {
    throw MeasureFailure{MeasureError::ClockWentBackwards, {}};
  }
  // Counted over every clock read, which includes the measurement's own, so this fires no later
  // than the measurement's own check would.
  clockRepeats_ = clock == lastClock_ ? clockRepeats_ + 1 : 0;
  if (clockRepeats_ >= engine::kStoppedClockBrackets) {
    throw MeasureFailure{MeasureError::ClockStopped, {}};
  }
  lastClock_ = clock;
  return clock;
}

int GuardedCounters::PinToCurrentCpu() {
  const int cpu = inner_.PinToCurrentCpu();
  if (cpu < 0 && !allowUnpinned_) {
    throw MeasureFailure{MeasureError::CannotPin, {}};
  }
  return cpu;
}

}  // namespace cpufreq::detail
