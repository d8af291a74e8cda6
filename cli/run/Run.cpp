#include "cli/run/Run.h"

#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>

#include "cli/base/CallResults.h"
#include "cli/base/CheckWritten.h"
#include "cli/clocks/ClockVerdictWait.h"
#include "cli/output/AtomicFile.h"
#include "cli/reports/Reporter.h"
#include "cli/run/Progress.h"
#include "platform/Errors.h"
#include "platform/NumberText.h"
#include "tscrate/tscrate.h"

namespace cli {

namespace {

constexpr const char* kProgramName = "cpu-frequency-cli";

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

// The results of the tests that gave one.
std::vector<long double> Results(const std::vector<TestOutcome>& tests) {
  std::vector<long double> results;
  for (const TestOutcome& outcome : tests) {
    if (!outcome.Error) {
      results.push_back(outcome.FrequencyHz);
    }
  }
  return results;
}

// Everything the options ask to measure, each finding told to the reporter as it comes, and what
// the machine said, read once for the run.
class Measurement {
 public:
  Measurement(const Session& session, Reporter& reporter)
      : session_(session), options_(session.Settings), reporter_(reporter) {}

  // A failed test is kept with its reason and the others still run; the summary covers those
  // that gave a result, and without any there is nothing to build on (the clocks' verdict, which
  // needs no mean, still comes). Ends the report; every test, those that failed with their Error.
  std::vector<TestOutcome> Take() {
    context_ = tscrate::ReadClockContext();
    reporter_.Context(context_);
    const std::vector<TestOutcome> tests = RunSeries();
    const std::vector<long double> results = Results(tests);
    std::optional<timebase::SeriesSummary> summary;
    if (!results.empty()) {
      summary = timebase::Summarise(results);
    }
    reporter_.Summary(tests, summary);
    if (summary) {
      MeasureBeyondTheSeries(tests, *summary);
    }
    if (options_.Clock) {
      reporter_.ClockVerdict(JudgeTheClocks());
    }
    reporter_.End();
    return tests;
  }

 private:
  std::vector<TestOutcome> RunSeries() {
    SeriesEvents events;
    events.TestStarting = [this](int index) {
      session_.ProgressLine.TestStarting(index, options_.Tests, options_.Seconds);
    };
    events.TestFinished = [this](int index, const TestOutcome& outcome) {
      session_.ProgressLine.Clear();
      reporter_.TestFinished(index, outcome);
    };
    if (options_.Method == MeasurementMethod::Classic) {
      // Built only here: construction makes its own estimate, a wait of about 0.1 s.
      TimeDate time(session_.Classic);
      return RunClassicSeries(time, options_.Seconds, options_.Tests, events);
    }
    return RunPreciseSeries(options_.Seconds, options_.Tests, events);
  }

  // What builds on the series' mean: the core clock, the sources, every CPU.
  void MeasureBeyondTheSeries(const std::vector<TestOutcome>& tests,
                              const timebase::SeriesSummary& summary) {
    if (options_.CoreClock) {
      session_.ProgressLine.Show("Estimating the core clock...");
      const tscrate::CoreClockResult estimate =
          tscrate::EstimateCoreClock(static_cast<double>(summary.MeanHz));
      if (!estimate) {
        throw platform::Error(FailureText(estimate));
      }
      session_.ProgressLine.Clear();
      reporter_.CoreClock(estimate.Value);
    }
    if (reporter_.WantsSources()) {
      reporter_.Sources(FindSources(context_, KernelLog(), tests, summary));
    }
    if (options_.AllCpus) {
      reporter_.AllCpus(MeasureEveryCpu(summary.MeanHz));
    }
  }

  AllCpusFindings MeasureEveryCpu(long double meanHz) {
    AllCpusSettings settings;
    settings.Seconds = options_.Seconds;
    settings.MeanHz = meanHz;
    settings.Run = session_.RunRound;
    settings.Progress = session_.ProgressLine.EveryCpu();
    AllCpusFindings findings = MeasureAllCpus(settings);
    AddKernelView(findings, context_.AvailableClockSources,
                  tscrate::ReadCounterUnstableMark(KernelLog()));
    findings.ClockSourcesOffered = context_.ClockSourcesListed;
    session_.ProgressLine.Clear();
    return findings;
  }

  // The clocks start here, after every measurement, so that their thread, which compares the
  // CPUs' counters on the CPUs themselves, disturbs none of them; the wait is then about the
  // second the rate check needs.
  tscrate::ClockVerdict JudgeTheClocks() {
    session_.ProgressLine.Show("Waiting for the clocks' verdict...");
    const tscrate::ClockVerdict verdict = AwaitCompleteVerdict();
    session_.ProgressLine.Clear();
    return verdict;
  }

  const tscrate::KernelLog& KernelLog() {
    if (!log_) {
      log_ = tscrate::ReadKernelLog();
    }
    return *log_;
  }

  const Session& session_;
  const Options& options_;
  Reporter& reporter_;
  tscrate::ClockContext context_;
  std::optional<tscrate::KernelLog> log_;
};

// The results in the format the options name, to out; the status says whether any test failed.
int Measure(const Session& session, std::ostream& out) {
  const std::unique_ptr<Reporter> reporter = CreateReporter(session.Settings, out);
  const std::vector<TestOutcome> tests = Measurement(session, *reporter).Take();
  const std::size_t failed = tests.size() - ResultCount(tests);
  if (failed > 0) {
    session.Errors << kProgramName << ": " << failed << " of " << tests.size()
                   << (tests.size() == 1 ? " test" : " tests") << " failed\n";
    return kExitMeasurementFailed;
  }
  return kExitDone;
}

// With --output the temporary file is created before anything is measured, so that a path that
// cannot be written fails at once; the results are gathered and written whole at the end, and a
// failed measurement or write leaves the file as it was.
int MeasureToFile(const Session& session) {
  AtomicFile file;
  if (const auto failure = file.Create(session.Settings.OutputPath)) {
    session.Errors << kProgramName << ": " << *failure << '\n';
    return kExitMeasurementFailed;
  }
  std::ostringstream results;
  const int status = Measure(session, results);
  if (const auto failure = file.Commit(results.str())) {
    session.Errors << kProgramName << ": " << *failure << '\n';
    return kExitMeasurementFailed;
  }
  return status;
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, platform::Machine& classic, std::ostream& out,
           std::ostream& errors, bool errorsToTerminal, const SteadyNow& now,
           const RunTasks& runRound) {
  const std::variant<Options, ArgumentError> parsed = ParseArguments(arguments);
  if (const auto* error = std::get_if<ArgumentError>(&parsed)) {
    errors << kProgramName << ": " << error->Message << " (see --help)\n";
    return kExitBadArguments;
  }
  const Options& options = std::get<Options>(parsed);
  Progress progress(errors, errorsToTerminal, now);
  const Session session{options, classic, runRound, progress, errors};
  try {
    if (options.Help) {
      out << UsageText();
    } else if (options.Version) {
      out << kProgramName << ' ' << CPUFREQ_VERSION << '\n';
    } else if (!options.OutputPath.empty()) {
      return MeasureToFile(session);
    } else {
      return Measure(session, out);
    }
    CheckWritten(out);
    return kExitDone;
  } catch (const platform::Error& error) {
    progress.Clear();
    errors << kProgramName << ": " << platform::ErrorReportText(error.what()) << '\n';
    return kExitMeasurementFailed;
  }
}

}  // namespace cli
