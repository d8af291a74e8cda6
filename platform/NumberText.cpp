#include "platform/NumberText.h"

#include "tscrate/Platform.h"

#if !TSCRATE_WINDOWS
#include <langinfo.h>
#include <locale.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/Errors.h"
#if TSCRATE_WINDOWS
#include "platform/windows/LocaleSeparator.h"
#include "platform/windows/LongDoubleText.h"
#endif

namespace platform {
namespace {

// Significant digits a long double is taken to before any rounding to the requested format.
constexpr int kSignificantDigits = 18;
constexpr int kMinExponentDigits = 4;
constexpr std::string_view kBlanks = " \t";

#if TSCRATE_WINDOWS

char SystemDecimalSeparator() {
  return LocaleDecimalSeparator(nullptr);  // the user's locale, as the system's settings have it
}

#else

char SystemDecimalSeparator() {
  // Read without touching the process's global locale, which belongs to the toolkit.
  locale_t user = newlocale(LC_NUMERIC_MASK, "", nullptr);
  if (user == nullptr) {
    return '.';
  }
  char separator = '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, user);
  if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') {
    separator = radix[0];
  }
  freelocale(user);
  return separator;
}

#endif

std::atomic<char>& Separator() {
  static std::atomic<char> separator{SystemDecimalSeparator()};
  return separator;
}

#if !TSCRATE_WINDOWS
locale_t CNumericLocale() {
  static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  if (c_locale == nullptr) {
    throw platform::Error("The C numeric locale is not available");
  }
  return c_locale;
}
#endif

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexDigitValue(char c) {
  if (IsDigit(c)) {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// The value is 0.d1 d2 d3 ... × 10^(exponent + 1): the first digit stands at the place 10^exponent.
// No digits means zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// The 18 significant digits of the value, nearest to its exact binary value.
Decimal ToDecimal(long double value) {
  Decimal decimal;
  decimal.negative = std::signbit(value);
  if (value == 0.0L) {
    return decimal;
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*Le", kSignificantDigits - 1, value);
  // The radix character printf writes follows the global locale; only digits are taken.
  const char* p = buffer;
  for (; *p != '\0' && *p != 'e'; ++p) {
    if (IsDigit(*p)) {
      decimal.digits += *p;
    }
  }
  if (*p == 'e') {
    decimal.exponent = static_cast<int>(std::strtol(p + 1, nullptr, 10));
  }
  return decimal;
}

// Keeps the first `keep` digits and rounds once on the digit that follows, half away from zero
// (the digits are a magnitude). A carry out of the first digit moves the exponent up.
void RoundTo(Decimal& decimal, int keep) {
  if (keep < 0) {
    decimal.digits.clear();
    return;
  }
  const auto kept = static_cast<std::size_t>(keep);
  if (kept >= decimal.digits.size()) {
    return;
  }
  const bool up = decimal.digits[kept] >= '5';
  decimal.digits.resize(kept);
  if (!up) {
    return;
  }
  std::size_t i = kept;
  while (i > 0 && decimal.digits[i - 1] == '9') {
    decimal.digits[i - 1] = '0';
    --i;
  }
  if (i > 0) {
    ++decimal.digits[i - 1];
  } else {
    decimal.digits.insert(decimal.digits.begin(), '1');
    ++decimal.exponent;
  }
}

// The digit at `index` counted from the first significant digit; zeros outside the kept digits.
char DigitAt(const Decimal& decimal, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= decimal.digits.size()) {
    return '0';
  }
  return decimal.digits[static_cast<std::size_t>(index)];
}

std::string FixedText(const Decimal& decimal, int digits) {
  std::string text;
  if (decimal.negative && !decimal.digits.empty()) {
    text += '-';
  }
  if (decimal.exponent < 0) {
    text += '0';
  } else {
    for (int i = 0; i <= decimal.exponent; ++i) {
      text += DigitAt(decimal, i);
    }
  }
  if (digits > 0) {
    text += DecimalSeparator();
    for (int place = 1; place <= digits; ++place) {
      text += DigitAt(decimal, decimal.exponent + place);
    }
  }
  return text;
}

std::string ScientificText(Decimal decimal) {
  const auto last = decimal.digits.find_last_not_of('0');
  decimal.digits.resize(last + 1);
  std::string text;
  if (decimal.negative) {
    text += '-';
  }
  text += decimal.digits[0];
  if (decimal.digits.size() > 1) {
    text += DecimalSeparator();
    text.append(decimal.digits, 1);
  }
  text += 'E';
  if (decimal.exponent < 0) {
    text += '-';
  }
  std::string exponent = std::to_string(std::abs(decimal.exponent));
  if (exponent.size() < kMinExponentDigits) {
    exponent.insert(0, kMinExponentDigits - exponent.size(), '0');
  }
  return text + exponent;
}

}  // namespace

char DecimalSeparator() {
  return Separator().load();
}

void SetDecimalSeparator(char separator) {
  Separator().store(separator);
}

std::string FloatToStrF(long double value, FloatFormat /*format*/, int precision, int digits) {
  if (!std::isfinite(value)) {
    throw platform::InvalidOperation();
  }
  precision = std::clamp(precision, 1, kSignificantDigits);
  digits = std::clamp(digits, 0, kSignificantDigits);
  Decimal decimal = ToDecimal(value);
  // One rounding serves both forms: whenever the scientific form is chosen, the decimals allow
  // more digits than the precision, so the precision alone has decided the rounding.
  RoundTo(decimal, std::min(precision, decimal.exponent + 1 + digits));
  // The form follows the rounded value: 999999999999.99995 carries into 13 integer digits and is
  // written 1E0012 rather than as a fixed text wider than the precision.
  if (decimal.exponent + 1 > precision) {
    return ScientificText(decimal);
  }
  return FixedText(decimal, digits);
}

long double StrToFloat(const std::string& text) {
  const auto invalid = [&text] {
    return platform::ConversionError("'" + text + "' is not a valid floating point value");
  };
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) {
    throw invalid();
  }
  const std::size_t end = text.find_last_not_of(kBlanks) + 1;
  const char separator = DecimalSeparator();

  // The number is rewritten in the C locale's syntax so that strtold rounds it correctly
  // whatever the process's locale is.
  std::string canonical;
  std::size_t i = first;
  if (text[i] == '+' || text[i] == '-') {
    canonical += text[i++];
  }
  std::size_t mantissa_digits = 0;
  for (; i < end && IsDigit(text[i]); ++i, ++mantissa_digits) {
    canonical += text[i];
  }
  if (i < end && text[i] == separator) {
    canonical += '.';
    for (++i; i < end && IsDigit(text[i]); ++i, ++mantissa_digits) {
      canonical += text[i];
    }
  }
  if (mantissa_digits == 0) {
    throw invalid();
  }
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    canonical += 'e';
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
      canonical += text[i++];
    }
    std::size_t exponent_digits = 0;
    for (; i < end && IsDigit(text[i]); ++i, ++exponent_digits) {
      canonical += text[i];
    }
    if (exponent_digits == 0) {
      throw invalid();
    }
  }
  if (i != end) {
    throw invalid();
  }

  errno = 0;
#if TSCRATE_WINDOWS
  std::size_t used = 0;
  const long double value = StrToLongDoubleC(canonical, used);
  if (used != canonical.size()) {
    throw invalid();
  }
#else
  char* parsed_end = nullptr;
  const long double value = strtold_l(canonical.c_str(), &parsed_end, CNumericLocale());
  if (parsed_end != canonical.c_str() + canonical.size()) {
    throw invalid();
  }
#endif
  // ERANGE also reports underflow; a value too small for the format is kept as the denormal or
  // zero strtold gives, like any other rounding. Only overflow has no value to give.
  if (errno == ERANGE && std::isinf(value)) {
    throw invalid();
  }
  return value;
}

std::int32_t StrToInt(const std::string& text) {
  const auto invalid = [&text] {
    return platform::ConversionError("'" + text + "' is not a valid integer value");
  };
  std::size_t i = text.find_first_not_of(kBlanks);
  if (i == std::string::npos) {
    throw invalid();
  }
  const std::size_t end = text.size();
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < end && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < end && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Hexadecimal texts obey the same signed range: $80000000 is too large, -$80000000 is the
  // smallest value.
  const std::int64_t limit = negative ? 2147483648 : 2147483647;
  std::int64_t magnitude = 0;
  std::size_t digit_count = 0;
  for (; i < end; ++i, ++digit_count) {
    const int digit = HexDigitValue(text[i]);
    if (digit < 0 || digit >= base) {
      throw invalid();
    }
    magnitude = magnitude * base + digit;
    if (magnitude > limit) {
      throw invalid();
    }
  }
  if (digit_count == 0) {
    throw invalid();
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::string IntToStr(std::int64_t value) {
  return std::to_string(value);
}

std::string ErrorReportText(const std::string& message) {
  constexpr std::string_view kClosingMarks = ".!)]}'\"";
  if (message.empty() || kClosingMarks.find(message.back()) != std::string_view::npos) {
    return message;
  }
  return message + '.';
}

}  // namespace platform
