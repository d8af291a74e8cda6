#include "cli/watch/RecordNumbers.h"

#include <charconv>

namespace cli {

std::string FixedNumber(double value, int decimals) {
  char text[400];  // a double's whole part has at most 309 digits
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) {
    return "";
  }
  return std::string(text, end);
}

}  // namespace cli
