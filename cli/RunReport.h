#pragma once
// Everything one run of cpu-frequency-cli found, as the formatters need it.

#include <optional>
#include <string>
#include <vector>

#include "cli/AllCpus.h"
#include "cli/Options.h"
#include "cli/Series.h"
#include "cli/SourcesReport.h"
#include "cli/Statistics.h"
#include "cpufreq/ClockContext.h"
#include "cpufreq/CoreClock.h"

namespace cli {

struct RunReport {
  Options Settings;
  cpufreq::ClockContext Context;
  std::vector<TestOutcome> Tests;
  SeriesSummary Summary;
  std::optional<cpufreq::CoreClock> CoreClock;
  std::optional<SourcesFindings> Sources;  // with --sources, and always for JSON and metrics
  std::optional<AllCpusFindings> AllCpus;  // with --all-cpus
};

// One plain paragraph: the result is the counter's rate (not the core clock), and whether the
// clock it was measured against is derived from that counter.
std::string ContextSentence(const cpufreq::ClockContext& context);

// "precise" or "classic".
std::string MethodName(MeasurementMethod method);

// The shortest text that reads back as the same number, in the C locale ("1", "0.25").
std::string ShortNumber(long double value);

// A figure in ppm with three significant digits ("0.000401", "0.314", "160"), with the user's
// decimal separator as the window writes numbers.
std::string PpmNumber(long double ppm);

}  // namespace cli
