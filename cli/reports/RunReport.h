#pragma once
// Everything one run of cpu-frequency-cli found, as the formatters need it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/allcpus/AllCpus.h"
#include "cli/options/Options.h"
#include "cli/series/Series.h"
#include "cli/sources/SourcesFindings.h"
#include "timebase/SeriesStatistics.h"
#include "tscrate/Clock.h"
#include "tscrate/ClockContext.h"
#include "tscrate/CoreClock.h"

namespace cli {

struct RunReport {
  Options Settings;
  tscrate::ClockContext Context;
  std::vector<TestOutcome> Tests;  // every test, those that failed with their Error
  // Of the tests that gave a result; none when none did.
  std::optional<timebase::SeriesSummary> Summary;
  // What builds on the mean, so only with a Summary:
  std::optional<tscrate::CoreClock> CoreClock;  // with --core-clock, when it could be estimated
  std::optional<SourcesFindings> Sources;       // with --sources, and always for JSON and metrics
  // With --all-cpus, whatever the tests gave.
  std::optional<AllCpusFindings> AllCpus;
  // With --clock, whatever the tests gave: the clocks' checks do not use the series.
  std::optional<tscrate::ClockVerdict> Clock;
};

// How many of the tests gave a result: what the summary covers.
std::size_t ResultCount(const std::vector<TestOutcome>& tests);

// One plain paragraph: the result is the counter's rate (not the core clock), and whether the
// clock it was measured against is derived from that counter.
std::string ContextSentence(const tscrate::ClockContext& context);

// "precise" or "classic".
std::string MethodName(MeasurementMethod method);

}  // namespace cli
