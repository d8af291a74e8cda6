#pragma once
// One run's measurements, from the clock context to the clocks' verdict, each finding told to the
// reporter as it comes (Reporter.h), and the progress to the terminal.

#include <ostream>
#include <vector>

#include "cli/allcpus/RunTasks.h"
#include "cli/options/Options.h"
#include "cli/reports/Reporter.h"
#include "cli/run/Progress.h"
#include "cli/series/Series.h"
#include "platform/Machine.h"

namespace cli {

// What one run of the command works with, from its arguments to its exit status: its options,
// the classic method's counters, how --all-cpus runs a round, and where its progress and its
// errors go.
struct Session {
  const Options& Settings;
  platform::Machine& Classic;
  const RunTasks& RunRound;
  Progress& ProgressLine;
  std::ostream& Errors;
};

// Measures what the options ask for and ends the report. A failed test is kept with its reason
// and the others still run; the summary covers those that gave a result, and without any there is
// nothing to build on (the clocks' verdict, which needs no mean, still comes). Returns every
// test, those that failed with their Error. Throws platform::Error when a measurement beyond the
// series fails or the reporter's output is lost.
std::vector<TestOutcome> MeasureAndReport(const Session& session, Reporter& reporter);

}  // namespace cli
