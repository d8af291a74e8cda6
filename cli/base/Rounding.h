#pragma once
// A figure rounded where it is computed, so that every output (the text, CSV, JSON, metrics)
// shows the same digits: an uncertainty to two or three significant digits, a frequency to its
// hundredths of a Hz. The result is the double nearest the rounded decimal, which the shortest
// number texts then write in those digits.

namespace cli {

// value to digits significant digits (1 to 17); 0, infinities and NaN as they are.
double ToSignificantDigits(double value, int digits);

// value to decimals digits after the point (0 to 17); infinities and NaN as they are.
double ToDecimals(double value, int decimals);

}  // namespace cli
