#pragma once
// Decimal texts read as long double on Windows, where the C library's own readers fall short:
// mingw's std::from_chars reads a long double as a double (0.1 to 53 bits, 1e400 out of range),
// and its strtold takes the radix of the process's C locale, with no strtold_l beside it.

#include <charconv>
#include <cstddef>
#include <string>

namespace platform {

// Reads the number at the start of text, written in the C locale's syntax, as strtold does in
// the C locale, whatever locale the process has set: correctly rounded to the 64-bit mantissa,
// errno set to ERANGE on overflow (infinity) and underflow (a denormal or zero). `used` is the
// count of characters read, 0 when there is no number.
long double StrToLongDoubleC(const std::string& text, std::size_t& used);

// std::from_chars for long double in the general format, as the standard has it: digits with at
// most one point, then an optional exponent; one optional '-', no '+' and no blanks. A value out
// of range leaves `value` as it was and reports result_out_of_range. Unlike the standard's, it
// does not read "inf" or "nan" and leaves them as invalid_argument. errno is kept.
std::from_chars_result FromChars(const char* first, const char* last, long double& value);

}  // namespace platform
