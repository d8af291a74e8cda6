#pragma once
// The engine's arithmetic checks: an operation that would give an infinity or a NaN ends the
// measurement with MeasureFailure (Failed) and the fault named, never a silent non-number.

#include <cmath>

#include "engine/base/MeasureFailure.h"

namespace engine {

inline void ArithmeticFault(const char* what) {
  throw MeasureFailure(tscrate::MeasureError::Failed, what);
}

inline long double Checked(long double value) {
  if (std::isnan(value)) {
    ArithmeticFault("Invalid floating point operation");
  }
  if (std::isinf(value)) {
    ArithmeticFault("Floating point overflow");
  }
  return value;
}

// A zero divisor is a division by zero even under a zero dividend.
inline long double Divide(long double numerator, long double denominator) {
  if (denominator == 0.0L) {
    ArithmeticFault("Floating point division by zero");
  }
  return Checked(numerator / denominator);
}

inline long double SquareRoot(long double value) {
  if (!(value >= 0.0L)) {
    ArithmeticFault("Invalid floating point operation");
  }
  return std::sqrt(value);
}

}  // namespace engine
