#pragma once
// The counter's rate in true seconds. The measurement counts seconds of CLOCK_MONOTONIC_RAW,
// the kernel's own idea of a second. When NTP or PTP keeps the system clock synchronized, the
// kernel's frequency correction says how much faster than that raw clock the system clock
// (and so, as far as the synchronization holds, true time) runs.

#include <optional>
#include <string>

#include "tscrate/ClockContext.h"

namespace cli {

struct TrueSecondsFinding {
  // The system clock's rate over the raw clock's, less 1, in ppm: the frequency correction plus
  // the tick's departure from its nominal length. Empty when the kernel could not be asked.
  std::optional<long double> CorrectionPpm;
  bool Synchronized = false;
  // Counter cycles per true second; only when synchronized.
  std::optional<long double> TrueRateHz;
  std::string Unavailable;  // why there is no true-seconds figure
};

// The system clock advances (tick / nominal tick + freq * 1e-6) seconds per raw second, so a
// rate of measuredHz cycles per raw second is measuredHz divided by that factor per true second.
TrueSecondsFinding TrueSecondsRate(const tscrate::TimeAdjustment& adjustment,
                                   long double measuredHz);

}  // namespace cli
