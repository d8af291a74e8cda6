#include "platform/windows/LongDoubleText.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

const char* SkipDigits(const char* p, const char* last) {
  while (p != last && IsDigit(*p)) {
    ++p;
  }
  return p;
}

}  // namespace

long double StrToLongDoubleC(const std::string& text, std::size_t& used) {
  // strtold reads the C locale's radix where the C text has its point. Swapping the two, rather
  // than only writing the point as the radix, also keeps a radix in text from being read as one.
  std::string local = text;
  const char* radix = std::localeconv()->decimal_point;
  if (radix != nullptr && std::strlen(radix) == 1 && radix[0] != '.') {
    for (char& c : local) {
      c = c == '.' ? radix[0] : c == radix[0] ? '.' : c;
    }
  }
  char* end = nullptr;
  const long double value = std::strtold(local.c_str(), &end);
  used = static_cast<std::size_t>(end - local.c_str());
  return value;
}

std::from_chars_result FromChars(const char* first, const char* last, long double& value) {
  const char* p = first;
  if (p != last && *p == '-') {
    ++p;
  }
  const char* const integer = p;
  p = SkipDigits(p, last);
  std::ptrdiff_t digits = p - integer;
  if (p != last && *p == '.') {
    const char* const fraction = ++p;
    p = SkipDigits(p, last);
    digits += p - fraction;
  }
  if (digits == 0) {
    return {first, std::errc::invalid_argument};
  }
  // An exponent belongs to the number only with digits; "1e" and "1e+" end before the 'e'.
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* exponent = p + 1;
    if (exponent != last && (*exponent == '+' || *exponent == '-')) {
      ++exponent;
    }
    if (exponent != last && IsDigit(*exponent)) {
      p = SkipDigits(exponent, last);
    }
  }
  const int savedErrno = errno;
  errno = 0;
  std::size_t used = 0;
  const long double read = StrToLongDoubleC(std::string(first, p), used);
  const bool outOfRange = errno == ERANGE;
  errno = savedErrno;
  if (outOfRange) {
    return {p, std::errc::result_out_of_range};
  }
  value = read;
  return {p, std::errc()};
}

}  // namespace platform
