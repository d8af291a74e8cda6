#pragma once
// The run's picture beside its report: a reporter that hands every event on to the report the
// format chose and keeps what the picture needs, then lays it out and draws it at the end.

#include <memory>
#include <string>

#include "cli/options/Options.h"
#include "cli/reports/Reporter.h"

namespace cli {

// Every event goes on to report. At End, once report has ended, the picture of the run in
// options' Plot format is drawn into picture, for the caller to write; throws platform::Error
// with the reason when it cannot be drawn.
std::unique_ptr<Reporter> PlotReporter(std::unique_ptr<Reporter> report, const Options& options,
                                       std::string& picture);

}  // namespace cli
