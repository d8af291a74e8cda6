#include "cli/run/Run.h"

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>

#include "cli/base/CheckWritten.h"
#include "cli/output/AtomicFile.h"
#include "cli/reports/Reporter.h"
#include "cli/run/Measurement.h"
#include "cli/run/Progress.h"
#include "platform/Errors.h"
#include "platform/NumberText.h"

namespace cli {

namespace {

constexpr const char* kProgramName = "cpu-frequency-cli";

// The results in the format the options name, to out; the status says whether any test failed.
int Measure(const Session& session, std::ostream& out) {
  const std::unique_ptr<Reporter> reporter = CreateReporter(session.Settings, out);
  const std::vector<TestOutcome> tests = MeasureAndReport(session, *reporter);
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
