#pragma once
// The machine's counters as the library measures with them: every reading checked as it comes, so
// that a failure the caller can act on ends the measurement at once with its reason, where the
// measurement itself would only see a bad fit.

#include <cstdint>
#include <limits>
#include <string>

#include "cpufreq/RateMeasurement.h"
#include "engine/PreciseCounters.h"

namespace cpufreq::detail {

// Thrown through the measurement and caught in the library, never beyond it.
struct MeasureFailure {
  MeasureError Reason;
  std::string Detail;  // what went wrong, when there is more to say than the reason
};

class GuardedCounters : public engine::PreciseCounters {
 public:
  GuardedCounters(engine::PreciseCounters& inner, bool allowUnpinned)
      : inner_(inner), allowUnpinned_(allowUnpinned) {}

  // Throw MeasureFailure when a reading is earlier than the one before it (the thread is held on
  // one processor, so its counter cannot step back), when the clock has given the same reading
  // for as many reads as the measurement calls stopped, or when the clock cannot be read.
  std::uint64_t ReadFencedCounter() override;
  std::int64_t ReadClockNanoseconds() override;
  // Throws MeasureFailure when the thread cannot be held on its processor, unless the caller
  // allowed that: a thread that moves would mix two processors' counters.
  int PinToCurrentCpu() override;
  void RestoreAffinity() override { inner_.RestoreAffinity(); }

 private:
  engine::PreciseCounters& inner_;
  bool allowUnpinned_ = false;
  std::uint64_t lastCounter_ = 0;
  bool hasCounter_ = false;
  std::int64_t lastClock_ = std::numeric_limits<std::int64_t>::min();
  std::int64_t clockRepeats_ = 0;
};

}  // namespace cpufreq::detail
