#include "cli/run/Measurement.h"

#include <optional>

#include "cli/base/CallResults.h"
#include "cli/clocks/ClockVerdictWait.h"
#include "platform/Errors.h"
#include "tscrate/tscrate.h"

namespace cli {

namespace {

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
      std::vector<ClockDriftSample> drift;
      const tscrate::ClockVerdict verdict = JudgeTheClocks(drift);
      reporter_.ClockDrift(drift);
      reporter_.ClockVerdict(verdict);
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
      // The kernel's log can take a while to read, from a large journal.
      session_.ProgressLine.Show("Reading the rate's sources and the kernel's log...");
      const SourcesFindings sources = FindSources(context_, KernelLog(), tests, summary);
      session_.ProgressLine.Clear();
      reporter_.Sources(sources);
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
  tscrate::ClockVerdict JudgeTheClocks(std::vector<ClockDriftSample>& drift) {
    session_.ProgressLine.Timed("Waiting for the clocks' verdict", kTypicalVerdictWait,
                                kLongestVerdictWait);
    const tscrate::ClockVerdict verdict = AwaitCompleteVerdict({}, &drift);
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

}  // namespace

std::vector<TestOutcome> MeasureAndReport(const Session& session, Reporter& reporter) {
  return Measurement(session, reporter).Take();
}

}  // namespace cli
