#pragma once
// What the command makes of the library's results: a failure's text for the user, and a wait in
// the library's unit.

#include <chrono>
#include <string>

#include "tscrate/RateMeasurement.h"

namespace cli {

// What went wrong in a measurement that gave no rate, for the user.
template <typename Result>
std::string FailureText(const Result& result) {
  return result.Detail.empty() ? tscrate::Describe(result.Error) : result.Detail;
}

// A wait in seconds as the library takes it, to the nearest nanosecond.
std::chrono::nanoseconds WaitOf(long double seconds);

}  // namespace cli
