#pragma once
// The terminal's text as the run goes: each piece of TextReport.h printed as its event comes, and
// checked written at once, so that a lost line ends the run before it measures more.

#include <iosfwd>
#include <memory>

#include "cli/reports/Reporter.h"

namespace cli {

std::unique_ptr<Reporter> TextReporter(const Options& options, std::ostream& out);

}  // namespace cli
