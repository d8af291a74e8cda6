#pragma once
// EXPECT_NEAR works in double; figures that need long double's digits are compared with this.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace testing_support {

inline ::testing::AssertionResult Near(long double actual, long double expected,
                                       long double tolerance) {
  if (std::fabs(actual - expected) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  std::ostringstream text;
  text.precision(21);
  text << actual << " is not within " << tolerance << " of " << expected;
  return ::testing::AssertionFailure() << text.str();
}

}  // namespace testing_support
