#pragma once
// The run as the terminal's text, piece by piece, so that each test's line can be printed as it
// arrives. Frequencies are written in the window's number format, ppm figures with three
// significant digits, both with the user's decimal separator.

#include <cstddef>
#include <string>
#include <vector>

#include "cli/reports/Numbers.h"
#include "cli/reports/RunReport.h"

namespace cli {

// The clock source, the processor's declarations, the kernel's figure and the plain sentence.
std::string TextContext(const tscrate::ClockContext& context);

// Which method, how many tests and how long each waits.
std::string TextSeriesHeading(const Options& options);

// One test's result, or why it has none; index counts from 0 and is shown from 1.
std::string TextTestLine(int index, const TestOutcome& outcome);

// The mean and the population standard deviation, in Hz and in ppm of the mean, of results
// (at least one); from a single result, that there is no deviation (Spread.h).
std::string TextSummary(const timebase::SeriesSummary& summary, std::size_t results);

// After the summary, how many tests failed and that it covers the others; when every test
// failed, in its place, that there is no summary. Empty when none failed.
std::string TextFailures(const std::vector<TestOutcome>& tests);

std::string TextCoreClock(const tscrate::CoreClock& estimate);

// The table, one line for each source, and the true-seconds line.
std::string TextSources(const SourcesFindings& findings);

// Each CPU's rate measured for seconds, their spread (none from a single rate), the offsets from
// the first CPU, and the kernel's view.
std::string TextAllCpus(const AllCpusFindings& findings, long double seconds);

// Whether the counter can stand in for the system clock, each check behind that with its finding
// (those not yet run, when the verdict is not complete), and the rate and drift the library's
// clocks run with while they read the counter.
std::string TextClockVerdict(const tscrate::ClockVerdict& verdict);

}  // namespace cli
