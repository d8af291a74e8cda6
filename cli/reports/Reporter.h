#pragma once
// What a run tells its report, one event for each thing it finds, in the order it finds them; the
// report is chosen once for the run, by the format the options name. The text prints each event
// as it comes; the JSON document and the metrics collect them and are written whole at the end.
// The run never asks which format is in use.

#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

#include "cli/clocks/ClockVerdictWait.h"
#include "cli/reports/RunReport.h"

namespace cli {

class Reporter {
 public:
  virtual ~Reporter() = default;

  // Whether the report holds the sources of the rate: the text when --sources asks for them, the
  // documents always.
  virtual bool WantsSources() const = 0;

  // What the run measures against, before the first test.
  virtual void Context(const tscrate::ClockContext& context) = 0;
  // One test of the series, with its result or why it has none; index counts from 0.
  virtual void TestFinished(int index, const TestOutcome& outcome) = 0;
  // The series is over: every test, and the summary of those that gave a result (none when none
  // did).
  virtual void Summary(const std::vector<TestOutcome>& tests,
                       const std::optional<timebase::SeriesSummary>& summary) = 0;
  // What builds on the mean, so only after a summary, each when it is asked for and got.
  virtual void CoreClock(const tscrate::CoreClock& estimate) = 0;
  virtual void Sources(const SourcesFindings& findings) = 0;
  // Every CPU, with --all-cpus, whatever the tests gave.
  virtual void AllCpus(const AllCpusFindings& findings) = 0;
  // The verdict on the library's clocks, with --clock, whatever the tests gave; before it, the
  // clocks' drift as sampled while the command waited for it, which only a picture shows.
  virtual void ClockDrift(const std::vector<ClockDriftSample>& /*samples*/) {}
  virtual void ClockVerdict(const tscrate::ClockVerdict& verdict) = 0;
  // Nothing more comes. Throws platform::Error when anything written was lost (CheckWritten.h),
  // as the text does after each test.
  virtual void End() = 0;
};

// The report in the format options name, written to out.
std::unique_ptr<Reporter> CreateReporter(const Options& options, std::ostream& out);

}  // namespace cli
