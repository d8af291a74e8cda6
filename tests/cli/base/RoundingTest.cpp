#include "cli/base/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cli/base/JsonText.h"

namespace {

// Rounded through the decimal text, the result is the double nearest the rounded figure, so its
// shortest text is exactly the digits kept.
TEST(Rounding, KeepsTheDigitsAskedForAndWritesNoOthers) {
  struct Row {
    double Value;
    double Rounded;
    const char* Text;
  };
  const Row significant[] = {
      {6058530.441069603, 6060000, "6060000.0"},
      {0.0006489999999999999, 0.000649, "0.000649"},
      {-0.00123456, -0.00123, "-0.00123"},
      {999.51, 1000, "1000.0"},
      {0, 0, "0.0"},
  };
  for (const Row& row : significant) {
    SCOPED_TRACE(row.Value);
    EXPECT_EQ(cli::ToSignificantDigits(row.Value, 3), row.Rounded);
    EXPECT_EQ(cli::JsonNumberText(cli::ToSignificantDigits(row.Value, 3)), row.Text);
  }
  const Row decimals[] = {
      {3355514937.4312854, 3355514937.43, "3355514937.43"},
      {1.000067175, 1.0, "1.0"},
      {0.33333333, 0.33, "0.33"},
      {-2.005, -2.0, "-2.0"},  // the double nearest -2.005 lies just inside it
  };
  for (const Row& row : decimals) {
    SCOPED_TRACE(row.Value);
    EXPECT_EQ(cli::ToDecimals(row.Value, 2), row.Rounded);
    EXPECT_EQ(cli::JsonNumberText(cli::ToDecimals(row.Value, 2)), row.Text);
  }
}

TEST(Rounding, NumbersThatAreNotFiguresStayAsTheyAre) {
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(cli::ToSignificantDigits(infinity, 3), infinity);
  EXPECT_EQ(cli::ToDecimals(-infinity, 2), -infinity);
  EXPECT_TRUE(std::isnan(cli::ToDecimals(std::nan(""), 2)));
  EXPECT_EQ(cli::JsonNumberText(std::nan("")), "null");
}

}  // namespace
