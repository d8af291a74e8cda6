/*
 * Runs a series of tests by either method and collects the outcomes, handing each to the caller's
 * events once it is stored. The classic series leaves the loop to timebase and translates its
 * events; the precise series loops here, so a failed test becomes one more outcome and the loop
 * goes on.
 */
#include "cli/series/Series.h"

#include "platform/Errors.h"
#include "timebase/ClassicSeries.h"

namespace cli {

namespace {
// Calling an empty std::function throws, so an event the caller left unset is skipped.
void Starting(const SeriesEvents& events, int index) {
  if (events.TestStarting) {
    events.TestStarting(index);
  }
}

void Finished(const SeriesEvents& events, int index, const TestOutcome& outcome) {
  if (events.TestFinished) {
    events.TestFinished(index, outcome);
  }
}
}  // namespace

std::vector<TestOutcome> RunClassicSeries(TimeDate& time, long double seconds, int tests,
                                          const SeriesEvents& events) {
  std::vector<TestOutcome> outcomes;
  timebase::ClassicSeriesEvents classic;
  classic.TestStarting = events.TestStarting;
  classic.TestFinished = [&outcomes, &events](int index, long double hz) {
    outcomes.push_back(TestOutcome{hz, std::nullopt});
    Finished(events, index, outcomes.back());
  };
  timebase::RunClassicSeries(time, seconds, tests, classic);
  return outcomes;
}

std::vector<TestOutcome> RunPreciseSeries(long double seconds, int tests,
                                          const SeriesEvents& events) {
  tscrate::MeasureSettings settings;
  settings.AllowUnpinned = true;
  const std::chrono::nanoseconds wait = WaitOf(seconds);
  std::vector<TestOutcome> outcomes;
  for (int i = 0; i < tests; ++i) {
    Starting(events, i);
    const tscrate::RateResult result = tscrate::MeasureRate(wait, settings);
    if (result) {
      outcomes.push_back(TestOutcome{result.Value.Hz, result.Value, std::nullopt});
    } else {
      // The 0 Hz only fills the field: Error is what marks the outcome as failed.
      outcomes.push_back(TestOutcome{0, std::nullopt, FailureText(result)});
    }
    Finished(events, i, outcomes.back());
  }
  return outcomes;
}

}  // namespace cli
