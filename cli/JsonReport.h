#pragma once
// The whole run as one JSON document, for scripts. Numbers are written in the window's number
// format (ppm figures with three significant digits) with a point as the decimal separator,
// whatever the user's locale.

#include <string>

#include "cli/RunReport.h"

namespace cli {

std::string JsonReport(const RunReport& report);

// A JSON string literal of text, quotes included.
std::string JsonString(const std::string& text);

}  // namespace cli
