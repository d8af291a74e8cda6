#pragma once
// A decimal the kernel writes ("2096.013", "3400000"): digits with at most one point, read to the
// nearest long double on every system. std::from_chars would do, but mingw's reads a long double
// as a double.

#include <charconv>

namespace engine {

// Reads the digits and point at the start of [first, last), at most 19 digits in all, so that
// the digits are one exact integer and the value is that integer divided by an exact power of
// ten: one rounding. stop is where the reading stopped; invalid_argument when there is no digit or
// more than 19 of them.
std::from_chars_result ReadFixedDecimal(const char* first, const char* last, long double& value);

}  // namespace engine
