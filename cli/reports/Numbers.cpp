#include "cli/reports/Numbers.h"

#include <charconv>
#include <cmath>

#include "platform/NumberText.h"

namespace cli {

namespace {
constexpr int kMostDigits = 18;  // the format's limit of significant digits and of decimals
}

std::string FourDecimalsNumber(long double value, int significantDigits) {
  constexpr int kDecimals = 4;
  return platform::FloatToStrF(value, platform::FloatFormat::Fixed, significantDigits, kDecimals);
}

std::string PpmNumber(long double ppm) {
  // ppm figures run from millionths (the precise method's uncertainty over long waits) to
  // thousands (classic tests of a few milliseconds), so a fixed count of decimals either drops
  // all their digits or shows noise; three significant digits fit every one of them.
  constexpr long double kThreeDigits = 100;  // the smallest number with three before the point
  int decimals = 0;
  long double scale = 1;  // 10^decimals, exact in long double up to 10^18
  const long double magnitude = std::fabs(ppm);
  while (magnitude > 0 && magnitude * scale < kThreeDigits && decimals < kMostDigits) {
    scale *= 10;
    ++decimals;
  }
  return platform::FloatToStrF(ppm, platform::FloatFormat::Fixed, kMostDigits, decimals);
}

std::string TenthsNumber(long double value) {
  return platform::FloatToStrF(value, platform::FloatFormat::Fixed, kHzDigits, 1);
}

std::string WholeNumber(long double value) {
  return platform::FloatToStrF(value, platform::FloatFormat::Fixed, kMostDigits, 0);
}

std::string ShortNumber(long double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

}  // namespace cli
