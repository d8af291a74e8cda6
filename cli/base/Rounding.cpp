#include "cli/base/Rounding.h"

#include <charconv>
#include <cmath>

namespace cli {

namespace {

// Through the decimal text, not by scaling with a power of ten, whose product is itself rounded.
double ThroughText(double value, std::chars_format format, int precision) {
  if (!std::isfinite(value)) {
    return value;
  }
  char text[400];  // a double's whole part has at most 309 digits
  const auto written = std::to_chars(text, text + sizeof text, value, format, precision);
  if (written.ec != std::errc()) {
    return value;
  }
  double rounded = value;
  std::from_chars(text, written.ptr, rounded);
  return rounded;
}

}  // namespace

double ToSignificantDigits(double value, int digits) {
  if (value == 0 || digits < 1) {
    return value;
  }
  return ThroughText(value, std::chars_format::scientific, digits - 1);
}

double ToDecimals(double value, int decimals) {
  return ThroughText(value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
}

}  // namespace cli
