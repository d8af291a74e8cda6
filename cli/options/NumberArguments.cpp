#include "cli/options/NumberArguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "tscrate/Platform.h"

#if TSCRATE_WINDOWS
#include "platform/windows/LongDoubleText.h"
#endif

namespace cli {

namespace {

// A number's text without its one optional sign, and whether that sign was a minus.
struct UnsignedText {
  std::string_view Digits;
  bool Negative = false;
};

// Every number takes one optional sign, '+' or '-'. from_chars takes no '+' and would read the
// '-' of "+-5" as the number's own, so the sign is taken off here and a second one refused.
std::optional<UnsignedText> WithoutSign(const std::string& text) {
  UnsignedText result{text};
  if (!result.Digits.empty() && (result.Digits.front() == '+' || result.Digits.front() == '-')) {
    result.Negative = result.Digits.front() == '-';
    result.Digits.remove_prefix(1);
  }
  if (result.Digits.empty() || result.Digits.front() == '+' || result.Digits.front() == '-') {
    return std::nullopt;
  }
  return result;
}

// Whether a decimal text that from_chars found out of range lies nearer to 0 than long double
// reaches rather than beyond its largest value: the power of ten of its first non-zero digit,
// exponent included, is negative.
bool BelowRange(std::string_view text) {
  const std::size_t e = std::min(text.find_first_of("eE"), text.size());
  const std::string_view mantissa = text.substr(0, e);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_not_of("0.");
  const auto at = [](std::size_t index) { return static_cast<long long>(index); };
  long long power = first < point ? at(point) - at(first) - 1 : at(point) - at(first);
  if (e < text.size()) {
    std::string_view exponent = text.substr(e + 1);
    const bool negative = !exponent.empty() && exponent.front() == '-';
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
      exponent.remove_prefix(1);
    }
    long long magnitude = 0;
    const auto [stop, error] =
        std::from_chars(exponent.data(), exponent.data() + exponent.size(), magnitude);
    // An exponent this large outweighs any mantissa a command line can hold, and adding it
    // could overflow.
    constexpr long long kDecisive = 1LL << 62;
    if (error != std::errc() || magnitude > kDecisive) {
      return negative;
    }
    power += negative ? -magnitude : magnitude;
  }
  return power < 0;
}

}  // namespace

std::optional<DecimalReading> DecimalText(const std::string& text) {
  const std::optional<UnsignedText> bare = WithoutSign(text);
  if (!bare) {
    return std::nullopt;
  }
  const char* begin = bare->Digits.data();
  const char* end = begin + bare->Digits.size();
  DecimalReading reading;
#if TSCRATE_WINDOWS
  // mingw's std::from_chars would read the value as a double.
  const auto [stop, error] = platform::FromChars(begin, end, reading.Value);
#else
  const auto [stop, error] = std::from_chars(begin, end, reading.Value);
#endif
  if (stop != end) {
    return std::nullopt;
  }
  if (error == std::errc::result_out_of_range) {
    reading.BelowRange = BelowRange(bare->Digits);
    reading.Value = reading.BelowRange ? 0 : std::numeric_limits<long double>::infinity();
  } else if (error != std::errc() || !std::isfinite(reading.Value)) {
    return std::nullopt;
  }
  if (bare->Negative) {
    reading.Value = -reading.Value;
  }
  return reading;
}

std::optional<long long> IntegerText(const std::string& text) {
  const std::optional<UnsignedText> bare = WithoutSign(text);
  if (!bare) {
    return std::nullopt;
  }
  const char* begin = bare->Digits.data();
  const char* end = begin + bare->Digits.size();
  long long value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (stop != end) {
    return std::nullopt;
  }
  if (error == std::errc::result_out_of_range) {
    // Every digit was read: a whole number, just beyond any range the caller accepts.
    return bare->Negative ? std::numeric_limits<long long>::min()
                          : std::numeric_limits<long long>::max();
  }
  if (error != std::errc()) {
    return std::nullopt;
  }
  return bare->Negative ? -value : value;
}

}  // namespace cli
