#include "engine/kernel/FixedDecimal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each reading is the nearest long double to the text's value: the exact integer of its digits
// divided by an exact power of ten, which is how a correctly rounded reader gets it too.
TEST(FixedDecimal, ReadsToTheNearestLongDoubleAndStopsAfterTheNumber) {
  struct Case {
    const char* Text;
    long double Value;
    std::size_t Used;
  };
  for (const Case& c : {Case{"2096.013", 2096013.0L / 1000.0L, 8}, Case{"3400000", 3400000.0L, 7},
                        Case{"0.1 MHz", 1.0L / 10.0L, 3}, Case{".5", 0.5L, 2}, Case{"7.", 7.0L, 2},
                        Case{"1.2.3", 12.0L / 10.0L, 3}, Case{"1e5", 1.0L, 1},
                        Case{"9999999999999999999", 9999999999999999999.0L, 19}}) {
    const std::string text = c.Text;
    long double value = -1;
    const auto [stop, error] =
        engine::ReadFixedDecimal(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(error, std::errc()) << c.Text;
    EXPECT_EQ(value, c.Value) << c.Text;
    EXPECT_EQ(static_cast<std::size_t>(stop - text.data()), c.Used) << c.Text;
  }
}

TEST(FixedDecimal, NoDigitsOrMoreThanNineteenAreNoNumber) {
  for (const char* text : {"", ".", "MHz", "-1", "+1"}) {
    const std::string s = text;
    long double value = -1;
    const auto [stop, error] = engine::ReadFixedDecimal(s.data(), s.data() + s.size(), value);
    EXPECT_EQ(error, std::errc::invalid_argument) << text;
    EXPECT_EQ(stop, s.data()) << text;
    EXPECT_EQ(value, -1) << text;
  }
  const std::string twenty = "12345678901234567890";
  long double value = -1;
  EXPECT_EQ(engine::ReadFixedDecimal(twenty.data(), twenty.data() + twenty.size(), value).ec,
            std::errc::invalid_argument);
}

}  // namespace
