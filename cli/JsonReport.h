#pragma once
// The whole run as one JSON document, for scripts. Numbers are written in the window's number
// format (ppm figures with three significant digits) with a point as the decimal separator,
// whatever the user's locale.

#include <string>

#include "cli/RunReport.h"

namespace cli {

std::string JsonReport(const RunReport& report);

// A number as the report writes it: fixed notation with a point, four decimals, rounded to
// the given significant digits (twelve keep a frequency's hundredths of a Hz).
std::string JsonNumber(long double value, int significantDigits = 12);
// A ppm figure with three significant digits and a point.
std::string JsonPpm(long double ppm);

// A JSON string literal of text, quotes included.
std::string JsonString(const std::string& text);

}  // namespace cli
