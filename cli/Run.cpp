#include "cli/Run.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <variant>

#include "cli/JsonReport.h"
#include "cli/TextReport.h"
#include "platform/Errors.h"
#include "platform/NumberText.h"

namespace cli {

namespace {

constexpr const char* kProgramName = "cpu-frequency-cli";
// Moves to the start of the line and clears it, so the progress line leaves nothing behind.
constexpr const char* kClearLine = "\r\033[K";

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

std::vector<TestOutcome> RunSeries(const Options& options, Environment& environment,
                                   const SeriesEvents& events) {
  if (options.Method == MeasurementMethod::Classic) {
    // Built only here: construction makes its own estimate, a wait of about 0.1 s.
    TimeDate time(environment.Machine);
    return RunClassicSeries(time, options.Seconds, options.Tests, events);
  }
  return RunPreciseSeries(environment.Counters, options.Seconds, options.Tests, events);
}

SeriesEvents Events(const Options& options, const Environment& environment, std::ostream& out,
                    std::ostream& errors) {
  SeriesEvents events;
  if (environment.ErrorsToTerminal) {
    events.TestStarting = [&options, &errors](int index) {
      errors << kClearLine << "Test " << index + 1 << " of " << options.Tests << " running ("
             << ShortNumber(options.Seconds) << " s)..." << std::flush;
    };
  }
  const bool progress = environment.ErrorsToTerminal;
  events.TestFinished = [&options, &out, &errors, progress](int index, const TestOutcome& outcome) {
    if (progress) {
      errors << kClearLine << std::flush;
    }
    if (!options.Json) {
      out << TextTestLine(index, outcome);
      CheckWritten(out);
    }
  };
  return events;
}

int Measure(const Options& options, Environment& environment, std::ostream& out,
            std::ostream& errors) {
  RunReport report;
  report.Settings = options;
  report.Context = environment.ReadContext();
  if (!options.Json) {
    out << TextContext(report.Context) << '\n' << TextSeriesHeading(options);
    CheckWritten(out);
  }
  report.Tests = RunSeries(options, environment, Events(options, environment, out, errors));
  std::vector<long double> results;
  for (const TestOutcome& outcome : report.Tests) {
    results.push_back(outcome.FrequencyHz);
  }
  report.Summary = Summarise(results);
  if (!options.Json) {
    out << TextSummary(report.Summary);
    CheckWritten(out);
  }
  if (options.CoreClock) {
    if (environment.ErrorsToTerminal) {
      errors << "Estimating the core clock..." << std::flush;
    }
    report.CoreClock =
        timebase::EstimateCoreClock(environment.Counters, report.Summary.MeanHz,
                                    environment.AdditionsPerBlock, environment.RunAddBlocks);
    if (environment.ErrorsToTerminal) {
      errors << kClearLine << std::flush;
    }
    if (!options.Json) {
      out << TextCoreClock(*report.CoreClock);
    }
  }
  if (options.Json) {
    out << JsonReport(report);
  }
  CheckWritten(out);
  return kExitDone;
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, Environment& environment, std::ostream& out,
           std::ostream& errors) {
  const std::variant<Options, ArgumentError> parsed = ParseArguments(arguments);
  if (const auto* error = std::get_if<ArgumentError>(&parsed)) {
    errors << kProgramName << ": " << error->Message << " (see --help)\n";
    return kExitBadArguments;
  }
  const Options& options = std::get<Options>(parsed);
  try {
    if (options.Help) {
      out << UsageText();
    } else if (options.Version) {
      out << kProgramName << ' ' << CPUFREQ_VERSION << '\n';
    } else {
      return Measure(options, environment, out, errors);
    }
    CheckWritten(out);
    return kExitDone;
  } catch (const platform::Error& error) {
    if (environment.ErrorsToTerminal) {
      errors << kClearLine;
    }
    errors << kProgramName << ": " << platform::ErrorReportText(error.what()) << '\n';
    return kExitMeasurementFailed;
  }
}

}  // namespace cli
