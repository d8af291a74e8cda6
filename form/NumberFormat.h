#pragma once
// The one format of every number the window shows.

#include <string>

#include "platform/NumberText.h"

constexpr int kNumberPrecision = 12;
constexpr int kNumberDecimals = 4;

// A frequency or deviation as every control and box of the window shows it: fixed notation,
// at most kNumberPrecision significant digits, exactly kNumberDecimals decimals.
inline std::string FormatNumber(long double value) {
  return platform::FloatToStrF(value, platform::FloatFormat::Fixed, kNumberPrecision,
                               kNumberDecimals);
}
