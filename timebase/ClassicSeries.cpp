/*
 * Runs calibrations in a chain, feeding each result into the next as its scale; the whole series
 * checks for the performance counter first, then warms up, runs the chain and collects the
 * results.
 */
#include "timebase/ClassicSeries.h"

#include "platform/Errors.h"

namespace timebase {

long double ClassicWarmUp(TimeDate& time) {
  return time.Calibrate(kWarmUpSeconds, kFirstGuessHz);
}

long double RunClassicTests(TimeDate& time, long double estimate, long double seconds, int tests,
                            const ClassicSeriesEvents& events) {
  for (int i = 0; i < tests; ++i) {
    if (events.TestStarting) {
      events.TestStarting(i);
    }
    const long double result = time.Calibrate(seconds, estimate);
    estimate = result;
    if (events.TestFinished) {
      events.TestFinished(i, result);
    }
  }
  return estimate;
}

std::vector<long double> RunClassicSeries(TimeDate& time, long double seconds, int tests,
                                          const ClassicSeriesEvents& events) {
  if (!time.HasPerformanceCounter()) {
    throw platform::Error("The clock CLOCK_MONOTONIC_RAW is not available on this system");
  }
  const long double estimate = ClassicWarmUp(time);
  std::vector<long double> results;
  // The caller's start event is copied as it is, so an empty one stays empty. The finish event is
  // wrapped and therefore never empty, which is why the wrapper tests the caller's own before
  // calling it.
  ClassicSeriesEvents collecting;
  collecting.TestStarting = events.TestStarting;
  collecting.TestFinished = [&results, &events](int index, long double hz) {
    results.push_back(hz);
    if (events.TestFinished) {
      events.TestFinished(index, hz);
    }
  };
  RunClassicTests(time, estimate, seconds, tests, collecting);
  return results;
}

}  // namespace timebase
