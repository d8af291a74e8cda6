#include "cli/run/Run.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>

#include "cli/allcpus/AllCpusProgressLine.h"
#include "cli/base/CallResults.h"
#include "cli/base/ProgressLine.h"
#include "cli/clocks/ClockVerdictWait.h"
#include "cli/output/AtomicFile.h"
#include "cli/reports/JsonReport.h"
#include "cli/reports/OpenMetricsReport.h"
#include "cli/reports/TextReport.h"
#include "platform/Errors.h"
#include "platform/NumberText.h"
#include "tscrate/tscrate.h"

namespace cli {

namespace {

constexpr const char* kProgramName = "cpu-frequency-cli";

// Flushes out and fails when anything written to it so far was lost (a full disk, a closed
// pipe): results nobody receives must not end in a status that says they were delivered.
void CheckWritten(std::ostream& out) {
  out.flush();
  if (!out) {
    const int code = errno;
    throw platform::Error(code == 0 ? std::string("write error")
                                    : std::string("write error: ") + std::strerror(code));
  }
}

// Whether the results are the terminal's text rather than one document at the end.
bool TextOutput(const Options& options) {
  return options.Format == OutputFormat::Text;
}

// What one run works with: the classic method's counters, whether errors go to a terminal, and
// what the machine said, read once for the run.
struct Session {
  platform::Machine& Classic;
  bool ErrorsToTerminal = false;
  SteadyNow Now;
  RunTasks RunRound;
  std::optional<tscrate::KernelLog> Log;

  const tscrate::KernelLog& KernelLog() {
    if (!Log) {
      Log = tscrate::ReadKernelLog();
    }
    return *Log;
  }
};

std::vector<TestOutcome> RunSeries(const Options& options, Session& session,
                                   const SeriesEvents& events) {
  if (options.Method == MeasurementMethod::Classic) {
    // Built only here: construction makes its own estimate, a wait of about 0.1 s.
    TimeDate time(session.Classic);
    return RunClassicSeries(time, options.Seconds, options.Tests, events);
  }
  return RunPreciseSeries(options.Seconds, options.Tests, events);
}

SeriesEvents Events(const Options& options, const Session& session, std::ostream& out,
                    std::ostream& errors) {
  SeriesEvents events;
  if (session.ErrorsToTerminal) {
    events.TestStarting = [&options, &errors](int index) {
      errors << kClearLine << "Test " << index + 1 << " of " << options.Tests << " running ("
             << ShortNumber(options.Seconds) << " s)..." << std::flush;
    };
  }
  const bool progress = session.ErrorsToTerminal;
  events.TestFinished = [&options, &out, &errors, progress](int index, const TestOutcome& outcome) {
    if (progress) {
      errors << kClearLine << std::flush;
    }
    if (TextOutput(options)) {
      out << TextTestLine(index, outcome);
      CheckWritten(out);
    }
  };
  return events;
}

AllCpusFindings MeasureEveryCpu(const Options& options, Session& session, long double meanHz,
                                const tscrate::ClockContext& context, std::ostream& errors) {
  AllCpusSettings settings;
  settings.Seconds = options.Seconds;
  settings.MeanHz = meanHz;
  settings.Run = session.RunRound;
  std::optional<AllCpusProgressLine> line;
  if (session.ErrorsToTerminal) {
    errors << kClearLine << "Measuring every CPU..." << std::flush;
    line.emplace(errors, session.Now);
    settings.Progress = [&line](const AllCpusProgress& step) { line->Show(step); };
  }
  AllCpusFindings findings = MeasureAllCpus(settings);
  AddKernelView(findings, context.AvailableClockSources,
                tscrate::ReadCounterUnstableMark(session.KernelLog()));
  findings.ClockSourcesOffered = context.ClockSourcesListed;
  if (session.ErrorsToTerminal) {
    errors << kClearLine << std::flush;
  }
  return findings;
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

// What builds on the series' mean: the core clock, the sources, every CPU.
void MeasureBeyondTheSeries(const Options& options, Session& session, RunReport& report,
                            std::ostream& out, std::ostream& errors) {
  const timebase::SeriesSummary& summary = *report.Summary;
  if (options.CoreClock) {
    if (session.ErrorsToTerminal) {
      errors << "Estimating the core clock..." << std::flush;
    }
    const tscrate::CoreClockResult estimate =
        tscrate::EstimateCoreClock(static_cast<double>(summary.MeanHz));
    if (!estimate) {
      throw platform::Error(FailureText(estimate));
    }
    report.CoreClock = estimate.Value;
    if (session.ErrorsToTerminal) {
      errors << kClearLine << std::flush;
    }
    if (TextOutput(options)) {
      out << TextCoreClock(*report.CoreClock);
    }
  }
  if (options.Sources || !TextOutput(options)) {
    report.Sources = FindSources(report.Context, session.KernelLog(), report.Tests, summary);
    if (TextOutput(options)) {
      out << TextSources(*report.Sources);
    }
  }
  if (options.AllCpus) {
    report.AllCpus = MeasureEveryCpu(options, session, summary.MeanHz, report.Context, errors);
    if (TextOutput(options)) {
      out << TextAllCpus(*report.AllCpus, options.Seconds);
    }
  }
}

// The clocks start here, after every measurement, so that their thread, which compares the CPUs'
// counters on the CPUs themselves, disturbs none of them; the wait is then about the second the
// rate check needs.
tscrate::ClockVerdict JudgeTheClocks(const Session& session, std::ostream& errors) {
  if (session.ErrorsToTerminal) {
    errors << kClearLine << "Waiting for the clocks' verdict..." << std::flush;
  }
  const tscrate::ClockVerdict verdict = AwaitCompleteVerdict();
  if (session.ErrorsToTerminal) {
    errors << kClearLine << std::flush;
  }
  return verdict;
}

// A failed test is kept with its reason and the others still run; the summary covers those that
// gave a result, and without any there is nothing to build on (the clocks' verdict, which needs
// no mean, still comes). The status says whether any failed.
int Measure(const Options& options, Session& session, std::ostream& out, std::ostream& errors) {
  RunReport report;
  report.Settings = options;
  report.Context = tscrate::ReadClockContext();
  if (TextOutput(options)) {
    out << TextContext(report.Context) << '\n' << TextSeriesHeading(options);
    CheckWritten(out);
  }
  report.Tests = RunSeries(options, session, Events(options, session, out, errors));
  const std::vector<long double> results = Results(report.Tests);
  if (!results.empty()) {
    report.Summary = timebase::Summarise(results);
  }
  if (TextOutput(options)) {
    out << (report.Summary ? TextSummary(*report.Summary, results.size()) : "")
        << TextFailures(report.Tests);
    CheckWritten(out);
  }
  if (report.Summary) {
    MeasureBeyondTheSeries(options, session, report, out, errors);
  }
  if (options.Clock) {
    report.Clock = JudgeTheClocks(session, errors);
    if (TextOutput(options)) {
      out << TextClockVerdict(*report.Clock);
    }
  }
  if (options.Format == OutputFormat::Json) {
    out << JsonReport(report);
  }
  if (options.Format == OutputFormat::OpenMetrics) {
    out << OpenMetricsReport(report);
  }
  CheckWritten(out);
  const std::size_t failed = report.Tests.size() - results.size();
  if (failed > 0) {
    errors << kProgramName << ": " << failed << " of " << report.Tests.size()
           << (report.Tests.size() == 1 ? " test" : " tests") << " failed\n";
    return kExitMeasurementFailed;
  }
  return kExitDone;
}

// With --output the temporary file is created before anything is measured, so that a path that
// cannot be written fails at once; the results are gathered and written whole at the end, and a
// failed measurement or write leaves the file as it was.
int MeasureToFile(const Options& options, Session& session, std::ostream& errors) {
  AtomicFile file;
  if (const auto failure = file.Create(options.OutputPath)) {
    errors << kProgramName << ": " << *failure << '\n';
    return kExitMeasurementFailed;
  }
  std::ostringstream results;
  const int status = Measure(options, session, results, errors);
  if (const auto failure = file.Commit(results.str())) {
    errors << kProgramName << ": " << *failure << '\n';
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
  Session session{classic, errorsToTerminal, now, runRound, std::nullopt};
  try {
    if (options.Help) {
      out << UsageText();
    } else if (options.Version) {
      out << kProgramName << ' ' << CPUFREQ_VERSION << '\n';
    } else if (!options.OutputPath.empty()) {
      return MeasureToFile(options, session, errors);
    } else {
      return Measure(options, session, out, errors);
    }
    CheckWritten(out);
    return kExitDone;
  } catch (const platform::Error& error) {
    if (session.ErrorsToTerminal) {
      errors << kClearLine;
    }
    errors << kProgramName << ": " << platform::ErrorReportText(error.what()) << '\n';
    return kExitMeasurementFailed;
  }
}

}  // namespace cli
