/*
 * Checks that the long double helpers turn division by zero, an invalid root and overflow into
 * separate exception types, while ordinary results equal the plain expression. The messages are
 * compared in full, so rewording one breaks these tests.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/Errors.h"
#include "platform/FloatChecks.h"

namespace {

TEST(FloatChecks, DivisionFaultsRaiseTheirOwnErrorWithItsMessage) {
  const long double huge = std::numeric_limits<long double>::max();
  try {
    platform::Divide(1.0L, 0.0L);
    FAIL() << "no error";
  } catch (const platform::DivisionByZero& e) {
    EXPECT_STREQ(e.what(), "Floating point division by zero");
  }
  // A zero divisor is a division by zero whatever it divides, zero included.
  EXPECT_THROW(platform::Divide(0.0L, 0.0L), platform::DivisionByZero);
  try {
    platform::SquareRoot(-1.0L);
    FAIL() << "no error";
  } catch (const platform::InvalidOperation& e) {
    EXPECT_STREQ(e.what(), "Invalid floating point operation");
  }
  try {
    platform::Divide(huge, 0.5L);
    FAIL() << "no error";
  } catch (const platform::Overflow& e) {
    EXPECT_STREQ(e.what(), "Floating point overflow");
  }
  EXPECT_THROW(platform::Divide(-3.0L, -0.0L), platform::DivisionByZero);
  // The product is already infinite here, so Checked has to recognise overflow in a finished
  // value.
  EXPECT_THROW(platform::Checked(huge * 2), platform::Overflow);
}

TEST(FloatChecks, OrdinaryResultsAndUnderflowPassUntouched) {
  EXPECT_EQ(platform::Divide(300.0L, 0.003L), 300.0L / 0.003L);
  EXPECT_EQ(platform::SquareRoot(1.25L), 1.1180339887498948482L);
  const long double tiny = std::numeric_limits<long double>::denorm_min();
  // A quarter of the smallest denormal rounds to zero, which must come back without an error.
  EXPECT_EQ(platform::Divide(tiny, 4.0L), 0.0L);
}

}  // namespace
