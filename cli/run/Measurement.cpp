#include "cli/run/Measurement.h"

#include <optional>
#include <string>

#include "cli/base/CallResults.h"
#include "cli/clocks/ClockVerdictWait.h"
#include "tscrate/tscrate.h"

namespace cli {

namespace {

// "1 of 3 tests", "2 of 15 CPUs".
std::string CountOf(std::size_t count, std::size_t of, const char* one, const char* many) {
  return std::to_string(count) + " of " + std::to_string(of) + " " + (of == 1 ? one : many);
}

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

  std::vector<std::string> Take() {
    context_ = tscrate::ReadClockContext();
    reporter_.Context(context_);
    const std::vector<TestOutcome> tests = RunSeries();
    const std::vector<long double> results = Results(tests);
    std::optional<timebase::SeriesSummary> summary;
    if (!results.empty()) {
      summary = timebase::Summarise(results);
    }
    reporter_.Summary(tests, summary);
    if (results.size() < tests.size()) {
      missing_.push_back(CountOf(tests.size() - results.size(), tests.size(), "test", "tests") +
                         " failed");
    }
    if (summary) {
      MeasureOnTheMean(tests, *summary);
    } else {
      Missing(options_.CoreClock, "core clock not measured: no test gave a result");
      Missing(options_.Sources, "sources not compared: no test gave a result");
    }
    if (options_.AllCpus) {
      MeasureEveryCpu(summary ? summary->MeanHz : 0);
    }
    if (options_.Clock) {
      JudgeTheClocks();
    }
    reporter_.End();
    return missing_;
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

  // What builds on the series' mean: the core clock, the sources.
  void MeasureOnTheMean(const std::vector<TestOutcome>& tests,
                        const timebase::SeriesSummary& summary) {
    if (options_.CoreClock) {
      session_.ProgressLine.Show("Estimating the core clock...");
      const tscrate::CoreClockResult estimate =
          tscrate::EstimateCoreClock(static_cast<double>(summary.MeanHz));
      session_.ProgressLine.Clear();
      if (estimate) {
        reporter_.CoreClock(estimate.Value);
      } else {
        missing_.push_back("core clock not measured: " + FailureText(estimate));
      }
    }
    if (reporter_.WantsSources()) {
      // The kernel's log can take a while to read, from a large journal.
      session_.ProgressLine.Show("Reading the rate's sources and the kernel's log...");
      const SourcesFindings sources = FindSources(context_, KernelLog(), tests, summary);
      session_.ProgressLine.Clear();
      reporter_.Sources(sources);
    }
  }

  void MeasureEveryCpu(long double meanHz) {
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
    reporter_.AllCpus(findings);
    const CpusNotMeasured notMeasured = CountCpusNotMeasured(findings);
    if (notMeasured.Count > 0) {
      missing_.push_back(CountOf(static_cast<std::size_t>(notMeasured.Count),
                                 static_cast<std::size_t>(notMeasured.Of), "CPU", "CPUs") +
                         " not measured");
    }
  }

  // The clocks start here, after every measurement, so that their thread, which compares the
  // CPUs' counters on the CPUs themselves, disturbs none of them; the wait is then about the
  // second the rate check needs. A verdict still incomplete after it is a part not got; one that
  // refuses the counter is a verdict. The clocks' drift sampled over the wait goes to the picture.
  void JudgeTheClocks() {
    session_.ProgressLine.Timed("Waiting for the clocks' verdict", kTypicalVerdictWait,
                                kLongestVerdictWait);
    std::vector<ClockDriftSample> drift;
    const tscrate::ClockVerdict verdict = AwaitCompleteVerdict(session_.Verdicts, &drift);
    session_.ProgressLine.Clear();
    reporter_.ClockDrift(drift);
    reporter_.ClockVerdict(verdict);
    Missing(!verdict.Complete, "clocks' verdict not complete after " +
                                   std::to_string(kLongestVerdictWait.count()) + " s");
  }

  // A line for a part the options ask for, when the run did not get it.
  void Missing(bool when, const std::string& line) {
    if (when) {
      missing_.push_back(line);
    }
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
  std::vector<std::string> missing_;
};

}  // namespace

std::vector<std::string> MeasureAndReport(const Session& session, Reporter& reporter) {
  return Measurement(session, reporter).Take();
}

}  // namespace cli
