#include <gtest/gtest.h>

#include <limits>

#include "engine/Errors.h"
#include "engine/FloatChecks.h"

namespace {

TEST(FloatChecks, DivisionFaultsRaiseTheirOwnErrorWithItsMessage) {
  const long double huge = std::numeric_limits<long double>::max();
  try {
    engine::Divide(1.0L, 0.0L);
    FAIL() << "no error";
  } catch (const engine::DivisionByZero& e) {
    EXPECT_STREQ(e.what(), "Floating point division by zero");
  }
  // A zero divisor is a division by zero whatever it divides, zero included.
  EXPECT_THROW(engine::Divide(0.0L, 0.0L), engine::DivisionByZero);
  try {
    engine::SquareRoot(-1.0L);
    FAIL() << "no error";
  } catch (const engine::InvalidOperation& e) {
    EXPECT_STREQ(e.what(), "Invalid floating point operation");
  }
  try {
    engine::Divide(huge, 0.5L);
    FAIL() << "no error";
  } catch (const engine::Overflow& e) {
    EXPECT_STREQ(e.what(), "Floating point overflow");
  }
  EXPECT_THROW(engine::Divide(-3.0L, -0.0L), engine::DivisionByZero);
  EXPECT_THROW(engine::Checked(huge * 2), engine::Overflow);
}

TEST(FloatChecks, OrdinaryResultsAndUnderflowPassUntouched) {
  EXPECT_EQ(engine::Divide(300.0L, 0.003L), 300.0L / 0.003L);
  EXPECT_EQ(engine::SquareRoot(1.25L), 1.1180339887498948482L);
  const long double tiny = std::numeric_limits<long double>::denorm_min();
  EXPECT_EQ(engine::Divide(tiny, 4.0L), 0.0L);
}

}  // namespace
