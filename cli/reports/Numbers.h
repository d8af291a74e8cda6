#pragma once
// The command's number forms, each written one way for every report. Text forms take the
// user's decimal separator, as the window writes numbers; the JSON document reads its figures
// back from these same forms, so it carries the digits the text shows.

#include <string>

namespace cli {

// Significant digits of a frequency: twelve keep a rate in GHz to its hundredths of a Hz.
inline constexpr int kHzDigits = 12;
// The sources' figures keep every digit the machine gives: a pvclock or perf scaling is exact
// to a fraction of a Hz.
inline constexpr int kSourceHzDigits = 15;

// A figure in Hz, cycles or nanoseconds: fixed notation with four decimals, rounded to
// significantDigits
// ("2599998140.2800").
std::string FourDecimalsNumber(long double value, int significantDigits = kHzDigits);

// A figure in ppm with three significant digits ("0.000401", "0.314", "160").
std::string PpmNumber(long double ppm);

// Nanoseconds to a tenth ("-3200.0").
std::string TenthsNumber(long double value);

// A whole number of cycles ("-9600").
std::string WholeNumber(long double value);

// The shortest text that reads back as the same number, in the C locale ("1", "0.25").
std::string ShortNumber(long double value);

}  // namespace cli
