#pragma once
// One run's measurements, from the clock context to the clocks' verdict, each finding told to the
// reporter as it comes (Reporter.h), and the progress to the terminal.

#include <ostream>
#include <string>
#include <vector>

#include "cli/allcpus/RunTasks.h"
#include "cli/clocks/ClockVerdictWait.h"
#include "cli/options/Options.h"
#include "cli/reports/Reporter.h"
#include "cli/run/Progress.h"
#include "cli/series/Series.h"
#include "platform/Machine.h"

namespace cli {

// What one run of the command works with, from its arguments to its exit status: its options,
// the classic method's counters, how --all-cpus runs a round, where its progress and its errors
// go, and how --clock reads the verdict.
struct Session {
  const Options& Settings;
  platform::Machine& Classic;
  const RunTasks& RunRound;
  Progress& ProgressLine;
  std::ostream& Errors;
  VerdictReader Verdicts = {};
};

// Measures what the options ask for and ends the report. A part that fails is kept with its
// reason and the others still run: a failed test, a core clock that could not be estimated, a CPU
// not measured. The summary covers the tests that gave a result; the core clock and the sources
// build on it, so without one they are not measured, while every CPU and the clocks' verdict,
// which need no mean, still are. Returns a line for each part asked for and not got, in the run's
// order ("2 of 3 tests failed", "1 of 4 CPUs not measured"); none when the run got everything.
// A CPU offline or not for this process, a source this machine does not give, a clock not
// synchronized are the machine's, not failures. Throws platform::Error when the CPUs cannot be
// listed or the reporter's output is lost.
std::vector<std::string> MeasureAndReport(const Session& session, Reporter& reporter);

}  // namespace cli
