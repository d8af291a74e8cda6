#include "cli/RunReport.h"

#include <charconv>

namespace cli {

std::string MethodName(MeasurementMethod method) {
  return method == MeasurementMethod::Classic ? "classic" : "precise";
}

std::string ShortNumber(long double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

}  // namespace cli
