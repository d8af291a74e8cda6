#pragma once
// The whole run as one JSON document, for scripts, written by nlohmann::json with the members in
// a fixed order. Each figure carries the digits the text shows (frequencies to four decimals,
// ppm figures to three significant digits), in the library's shortest number text, with a point
// whatever the user's locale.

#include <string>

#include "cli/reports/RunReport.h"

namespace cli {

std::string JsonReport(const RunReport& report);

}  // namespace cli
