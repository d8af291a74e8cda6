#pragma once
// The clock the cores run at under load, estimated without privileges: a chain of dependent
// additions lasts one core cycle per addition, and the counter says how long it took. An
// estimate, not a measurement of the counter: it assumes one cycle per addition (true of x86-64
// cores) and sees whatever clock the core chose for this load, which may be a boost clock far
// from the counter's rate.
//
// Accuracy: the median of 31 repeats of 2 million additions each, after a warm-up of 200 million;
// the quartiles show the spread, which an interrupt or a stolen time slice widens.

#include <cstdint>
#include <string>

#include "tscrate/Export.h"
#include "tscrate/RateMeasurement.h"

namespace tscrate {

struct CoreClock {
  double MedianHz = 0;
  // The middle half of the repeats lies between these.
  double LowerQuartileHz = 0;
  double UpperQuartileHz = 0;
  double LowestHz = 0;
  double HighestHz = 0;
  int Repeats = 0;
  std::uint64_t AdditionsPerRepeat = 0;
};

struct CoreClockResult {
  MeasureError Error = MeasureError::None;
  CoreClock Value;     // only when Error is None
  std::string Detail;  // as RateResult::Detail

  bool Ok() const noexcept { return Error == MeasureError::None; }
  explicit operator bool() const noexcept { return Ok(); }
};

// Runs the load on the CPU the thread runs on, held there where the system allows it, for about a
// second, and turns its counter cycles into seconds with counterHz (a rate MeasureRate gave).
// InvalidArgument when counterHz is not a number above zero. The thread's affinity is what it was
// before, on every way out. Never throws.
TSCRATE_API CoreClockResult EstimateCoreClock(double counterHz) noexcept;

}  // namespace tscrate
