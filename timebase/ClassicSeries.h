#pragma once
// The classic series: a warm-up calibration, then a chain of calibrations, each scaled by the
// result of the one before, so that after the warm-up every test waits close to the time asked
// for. The window, the terminal command and the benchmark all run it through these calls; each
// result is handed on as it arrives.

#include <functional>
#include <vector>

#include "timebase/Timedateu.h"

namespace timebase {

// The warm-up's wait, in seconds at the first guess kFirstGuessHz.
inline constexpr long double kWarmUpSeconds = 0.5L;

struct ClassicSeriesEvents {
  std::function<void(int index)> TestStarting;  // index from 0; may be empty
  // The result in Hz, after the next test's scale has been set from it; may be empty. An
  // exception thrown here ends the series.
  std::function<void(int index, long double hz)> TestFinished;
};

// The warm-up: Calibrate(kWarmUpSeconds, kFirstGuessHz). Its result only finds the scale of the
// first test.
long double ClassicWarmUp(TimeDate& time);

// `tests` calibrations of `seconds` each, the first scaled by `estimate` (the warm-up's result,
// or the last result of an earlier chain), every later one by the result before it. Between two
// tests nothing runs but the events. Returns the last result, or `estimate` when tests < 1.
long double RunClassicTests(TimeDate& time, long double estimate, long double seconds, int tests,
                            const ClassicSeriesEvents& events);

// The whole series: the warm-up, then RunClassicTests. Returns the results in order. Throws
// platform::Error, before any reading, when the machine has no high-resolution clock.
std::vector<long double> RunClassicSeries(TimeDate& time, long double seconds, int tests,
                                          const ClassicSeriesEvents& events);

}  // namespace timebase
