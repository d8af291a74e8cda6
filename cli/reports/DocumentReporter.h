#pragma once
// A report written whole at the end: the events collected into a RunReport, which the document's
// writer (JsonReport.h, OpenMetricsReport.h) turns into its text once the run is over.

#include <iosfwd>
#include <memory>
#include <string>

#include "cli/reports/Reporter.h"

namespace cli {

using DocumentWriter = std::string (*)(const RunReport& report);

std::unique_ptr<Reporter> DocumentReporter(const Options& options, std::ostream& out,
                                           DocumentWriter write);

}  // namespace cli
