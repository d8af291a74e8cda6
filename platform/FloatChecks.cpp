#include "platform/FloatChecks.h"

#include <cmath>

#include "platform/Errors.h"

namespace platform {

long double Checked(long double value) {
  if (std::isnan(value)) {
    throw InvalidOperation();
  }
  if (std::isinf(value)) {
    throw Overflow();
  }
  return value;
}

long double Divide(long double numerator, long double denominator) {
  if (std::isnan(numerator) || std::isnan(denominator)) {
    throw InvalidOperation();
  }
  if (denominator == 0.0L) {
    // The x87 reports 0/0 as an invalid operation and x/0 as a division by zero.
    if (numerator == 0.0L) {
      throw InvalidOperation();
    }
    throw DivisionByZero();
  }
  return Checked(numerator / denominator);
}

long double SquareRoot(long double value) {
  if (value < 0.0L || std::isnan(value)) {
    throw InvalidOperation();
  }
  return std::sqrt(value);
}

}  // namespace platform
