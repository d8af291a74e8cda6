/*
 * Converts a wait in seconds to whole nanoseconds: 0.25 becomes 250,000,000.
 */
#include "cli/base/CallResults.h"

#include <cmath>

#include "cli/base/ReportUnits.h"

namespace cli {

std::chrono::nanoseconds WaitOf(long double seconds) {
  return std::chrono::nanoseconds(std::llround(seconds * kNanosecondsPerSecond));
}

}  // namespace cli
