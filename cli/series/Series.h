#pragma once
// The two ways of running a series of tests: the window's chain of calibrations, and the
// precise measurement repeated. Each result is handed on as it arrives.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/base/CallResults.h"
#include "timebase/Timedateu.h"
#include "tscrate/RateMeasurement.h"

namespace cli {

struct TestOutcome {
  long double FrequencyHz = 0;
  std::optional<tscrate::Rate> Precise;  // the precise method's details
  // Why the test gave no result; none when it gave one.
  std::optional<std::string> Error = std::nullopt;
};

struct SeriesEvents {
  std::function<void(int index)> TestStarting;  // index from 0
  std::function<void(int index, const TestOutcome&)> TestFinished;
};

// The window's test series, timebase::RunClassicSeries: a warm-up Calibrate(0.5, 233000000),
// then `tests` calibrations of `seconds`, each scaled by the result of the one before. Throws
// platform::Error when the machine has no high-resolution clock.
std::vector<TestOutcome> RunClassicSeries(TimeDate& time, long double seconds, int tests,
                                          const SeriesEvents& events);

// `tests` precise measurements of `seconds` each, through the library. A thread that cannot be
// held on one processor is measured all the same, and its results say so. A test that fails is
// kept with the library's detail as its Error, and the tests after it still run.
std::vector<TestOutcome> RunPreciseSeries(long double seconds, int tests,
                                          const SeriesEvents& events);

}  // namespace cli
