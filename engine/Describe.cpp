/*
 * Maps each error to a fixed English sentence.
 */
#include "cpufreq/RateMeasurement.h"

namespace cpufreq {

// The text is a string literal, so the pointer stays valid for the whole program and the caller
// must not free it.
const char* Describe(MeasureError error) noexcept {
  switch (error) {
    case MeasureError::None:
      return "The rate was measured";
    case MeasureError::InvalidWait:
      return "The wait must be above zero and at most a million seconds";
    case MeasureError::NoCounter:
      return "This processor has no time-stamp counter";
    case MeasureError::CannotPin:
      return "The thread cannot be held on one processor";
    case MeasureError::ClockWentBackwards:
      return "The clock or the counter went backwards";
    case MeasureError::ClockStopped:
      return "The clock CLOCK_MONOTONIC_RAW does not advance";
    case MeasureError::TooBusy:
      return "Too many samples were disturbed; the machine is too busy to measure precisely";
    case MeasureError::InvalidArgument:
      return "An argument lies outside what the call accepts";
    case MeasureError::ThreadMoved:
      return "The thread ran on another processor during the wait, mixing two processors' "
             "counters";
    // Leaves the switch to share the last return with values that match no enumerator. With no
    // default label, compilers can warn when a new enumerator has no case here.
    case MeasureError::Failed:
      break;
  }
  return "The measurement failed";
}

}  // namespace cpufreq
