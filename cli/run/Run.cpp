#include "cli/run/Run.h"

#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>

#include "cli/base/CheckWritten.h"
#include "cli/output/AtomicFile.h"
#include "cli/plot/PlotDrawing.h"
#include "cli/plot/PlotReporter.h"
#include "cli/reports/Reporter.h"
#include "cli/run/Measurement.h"
#include "cli/run/Progress.h"
#include "cli/watch/Watch.h"
#include "platform/Errors.h"
#include "platform/NumberText.h"

namespace cli {

namespace {

constexpr const char* kProgramName = "cpu-frequency-cli";

// The results in the format the options name, to out, and with --plot the run's picture drawn
// into picture at the end; a line for each part asked for and not got, and then the status says
// the run failed.
int Measure(const Session& session, std::ostream& out, std::string& picture) {
  std::unique_ptr<Reporter> reporter = CreateReporter(session.Settings, out);
  if (!session.Settings.PlotPath.empty()) {
    reporter = PlotReporter(std::move(reporter), session.Settings, picture);
  }
  const std::vector<std::string> missing = MeasureAndReport(session, *reporter);
  for (const std::string& line : missing) {
    session.Errors << kProgramName << ": " << line << '\n';
  }
  return missing.empty() ? kExitDone : kExitMeasurementFailed;
}

// The files of --output and --plot are created before anything is measured, so that a path that
// cannot be written fails at once; the results and the picture are gathered and written whole at
// the end, and a failed measurement leaves both files as they were. A failed write of one file
// leaves the other written all the same.
int MeasureToFiles(const Session& session, std::ostream& out) {
  const Options& options = session.Settings;
  AtomicFile output;
  AtomicFile plot;
  const auto failedWith = [&](const std::optional<std::string>& failure) {
    if (failure) {
      session.Errors << kProgramName << ": " << *failure << '\n';
    }
    return failure.has_value();
  };
  if ((!options.OutputPath.empty() && failedWith(output.Create(options.OutputPath))) ||
      (!options.PlotPath.empty() && failedWith(plot.Create(options.PlotPath)))) {
    return kExitMeasurementFailed;
  }
  std::ostringstream results;
  std::string picture;
  int status = Measure(session, options.OutputPath.empty() ? out : results, picture);
  if (!options.OutputPath.empty() && failedWith(output.Commit(results.str()))) {
    status = kExitMeasurementFailed;
  }
  if (!options.PlotPath.empty() && failedWith(plot.Commit(picture))) {
    status = kExitMeasurementFailed;
  }
  return status;
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, platform::Machine& classic, std::ostream& out,
           std::ostream& errors, bool errorsToTerminal, const SteadyNow& now,
           const RunTasks& runRound, std::chrono::milliseconds redrawEvery) {
  const std::variant<Options, ArgumentError> parsed = ParseArguments(arguments);
  if (const auto* error = std::get_if<ArgumentError>(&parsed)) {
    errors << kProgramName << ": " << error->Message << " (see --help)\n";
    return kExitBadArguments;
  }
  const Options& options = std::get<Options>(parsed);
  if (!options.PlotPath.empty() && !PlotDrawingAvailable() && !options.Help && !options.Version) {
    errors << kProgramName << ": --plot: " << kNoPlotDrawing << " (see --help)\n";
    return kExitBadArguments;
  }
  Progress progress(errors, errorsToTerminal, now, redrawEvery);
  const Session session{options, classic, runRound, progress, errors};
  try {
    if (options.Help) {
      out << UsageText();
    } else if (options.Version) {
      out << kProgramName << ' ' << CPUFREQ_VERSION << '\n';
    } else if (options.Watch) {
      return RunWatch(options, out, errors);
    } else {
      return MeasureToFiles(session, out);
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
