#include "cli/Series.h"

#include <cmath>

#include "platform/Errors.h"

namespace cli {

namespace {
// The window's warm-up: a wait of half a second at the fixed first guess of 233 MHz, whose
// result becomes the scale of the first test.
constexpr long double kWarmUpSeconds = 0.5L;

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

std::chrono::nanoseconds WaitOf(long double seconds) {
  constexpr long double kNanosecondsPerSecond = 1.0e9L;
  return std::chrono::nanoseconds(std::llround(seconds * kNanosecondsPerSecond));
}

std::vector<TestOutcome> RunClassicSeries(TimeDate& time, long double seconds, int tests,
                                          const SeriesEvents& events) {
  if (!time.HasPerformanceCounter()) {
    throw platform::Error("The clock CLOCK_MONOTONIC_RAW is not available on this system");
  }
  long double estimate = time.Calibrate(kWarmUpSeconds, kFirstGuessHz);
  std::vector<TestOutcome> outcomes;
  for (int i = 0; i < tests; ++i) {
    Starting(events, i);
    const long double result = time.Calibrate(seconds, estimate);
    estimate = result;
    outcomes.push_back(TestOutcome{result, std::nullopt});
    Finished(events, i, outcomes.back());
  }
  return outcomes;
}

std::vector<TestOutcome> RunPreciseSeries(Library& library, long double seconds, int tests,
                                          const SeriesEvents& events) {
  cpufreq::MeasureSettings settings;
  settings.AllowUnpinned = true;
  const std::chrono::nanoseconds wait = WaitOf(seconds);
  std::vector<TestOutcome> outcomes;
  for (int i = 0; i < tests; ++i) {
    Starting(events, i);
    const cpufreq::RateResult result = library.MeasureRate(wait, settings);
    if (result) {
      outcomes.push_back(TestOutcome{result.Value.Hz, result.Value, std::nullopt});
    } else {
      outcomes.push_back(TestOutcome{0, std::nullopt, FailureText(result)});
    }
    Finished(events, i, outcomes.back());
  }
  return outcomes;
}

}  // namespace cli
