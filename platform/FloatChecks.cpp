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
  // A zero divisor is reported as a division by zero even under a zero dividend, where the x87
  // alone would call 0/0 an invalid operation: the reads that divide by a frequency or a tick
  // span must name the real fault, and a count of zero is as possible as any other.
  if (denominator == 0.0L) {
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
