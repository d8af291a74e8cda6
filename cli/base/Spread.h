#pragma once
// Whether results have a spread to report. The population deviation of a single result is 0,
// which would read as perfect agreement: the reports say instead that there is no spread, and
// give no figure for it. (The window keeps its own way and shows the 0.)

#include <cstddef>

namespace cli {

inline constexpr std::size_t kFewestResultsWithSpread = 2;

constexpr bool HasSpread(std::size_t results) {
  return results >= kFewestResultsWithSpread;
}

}  // namespace cli
