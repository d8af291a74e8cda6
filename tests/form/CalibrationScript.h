#pragma once
// Scripted counter readings that make the next calibrations return chosen frequencies, and the
// decimal separator changed for a test.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/NumberText.h"
#include "tests/support/ScriptedMachine.h"

namespace testing_support {

// Queues the readings of one calibration that measures `cycles` counter cycles in `ticks`
// performance-counter ticks: the result is cycles * PerformanceHz / ticks. The wait loop takes
// one reading, which ends it as long as cycles / estimate reaches the wait in seconds.
inline void QueueCalibration(ScriptedMachine& machine, std::uint64_t cycles, std::int64_t ticks) {
  // t1, t2 at 0, then the loop's read, then t3, t4.
  for (std::uint64_t reading : {std::uint64_t{0}, std::uint64_t{0}, cycles, cycles, cycles}) {
    machine.CycleReads.push_back(reading);
  }
  machine.CounterReads.push_back(0);
  machine.CounterReads.push_back(ticks);
}

// Queues the warm-up and one calibration per frequency, each measured over 10000 seconds of the
// performance counter: a frequency with up to four decimals is a whole number of cycles.
inline void QueueSeries(ScriptedMachine& machine, long double warmUpHz,
                        const std::vector<long double>& resultsHz) {
  constexpr long double kSeconds = 10000;
  const auto ticks = static_cast<std::int64_t>(kSeconds) * machine.PerformanceHz;
  const auto cycles = [](long double hz) {
    return static_cast<std::uint64_t>(hz * kSeconds + 0.5L);
  };
  QueueCalibration(machine, cycles(warmUpHz), ticks);
  for (long double hz : resultsHz) {
    QueueCalibration(machine, cycles(hz), ticks);
  }
}

// Another decimal separator for the life of the object.
class DecimalSeparatorScope {
 public:
  explicit DecimalSeparatorScope(char separator) : previous_(platform::DecimalSeparator()) {
    platform::SetDecimalSeparator(separator);
  }
  ~DecimalSeparatorScope() { platform::SetDecimalSeparator(previous_); }
  DecimalSeparatorScope(const DecimalSeparatorScope&) = delete;
  DecimalSeparatorScope& operator=(const DecimalSeparatorScope&) = delete;

 private:
  char previous_;
};

}  // namespace testing_support
