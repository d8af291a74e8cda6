#pragma once
// Checked extended-precision arithmetic. Division by zero, invalid operations and overflow end
// the operation with an exception; underflow and inexact results pass silently.

#include <limits>

namespace platform {

static_assert(std::numeric_limits<long double>::digits == 64,
              "extended reals must be the 80-bit x87 format with a 64-bit mantissa");

// Throws InvalidOperation for a NaN and Overflow for an infinity; returns the value otherwise.
long double Checked(long double value);

// numerator / denominator. A zero denominator raises DivisionByZero, also for 0/0.
long double Divide(long double numerator, long double denominator);

// Square root; a negative argument raises InvalidOperation.
long double SquareRoot(long double value);

}  // namespace platform
