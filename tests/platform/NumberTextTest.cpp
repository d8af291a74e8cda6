/*
 * Holds the conversions between numbers and text to exact tables: floats and integers in both
 * directions, and the closing of error messages. Float texts depend on a decimal separator kept as
 * state outside the calls, so the fixture saves it before each test and puts it back afterwards. A
 * round trip ties the float writer to the reader. The integer and message tests need no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/Errors.h"
#include "platform/NumberText.h"

namespace {

using platform::FloatFormat;

// Every table is written with '.' as the decimal separator and ',' as the foreign mark; the
// fixture runs it once as written and once with the two swapped under ',' as the separator.
class NumberText : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = platform::DecimalSeparator(); }
  void TearDown() override { platform::SetDecimalSeparator(saved_); }

  // Sets each separator before calling the body and passes it on, so that expected texts can be
  // localised to match. The ',' stays set after the last pass; TearDown undoes it, also when an
  // ASSERT ended the test early.
  template <typename Body>
  void ForEachSeparator(Body body) {
    for (const char separator : {'.', ','}) {
      SCOPED_TRACE(std::string("separator ") + separator);
      platform::SetDecimalSeparator(separator);
      body(separator);
    }
  }

  static std::string Localised(std::string text, char separator) {
    if (separator == ',') {
      for (char& c : text) {
        // Both marks change in one pass, so "1,000.5" becomes "1.000,5". Replacing one mark and
        // then the other would leave a single kind in the text.
        c = c == '.' ? ',' : c == ',' ? '.' : c;
      }
    }
    return text;
  }

 private:
  char saved_ = '.';
};

std::string Fmt(long double value) {
  return platform::FloatToStrF(value, FloatFormat::Fixed, 12, 4);
}

struct FormatRow {
  long double value;
  const char* text;
};

// The value is rounded to twelve significant digits and the decimals are then filled with zeros:
// 2333123456.789 becomes 2333123456.79 and prints as 2333123456.7900. Thirteen integer digits
// switch to exponent form, with at least four exponent digits and no trailing zeros in the
// mantissa, so 999999999999.99995 carries to 1E0012.
TEST_F(NumberText, FormatsWithTwelveDigitsAndFourDecimals) {
  const FormatRow rows[] = {
      {233012345.679L, "233012345.6790"},
      {2333123456.789L, "2333123456.7900"},
      {233012345.6789L, "233012345.6790"},
      {1234.56789L, "1234.5679"},
      {-1234.56789L, "-1234.5679"},
      {233000000.0L, "233000000.0000"},
      {0.1L, "0.1000"},
      {0.0L, "0.0000"},
      {-0.0L, "0.0000"},
      {1e-20L, "0.0000"},
      // The last decimal: ties go away from zero, negatives that round to zero lose the sign.
      {0.00005L, "0.0001"},
      {0.0000499L, "0.0000"},
      {-0.00005L, "-0.0001"},
      {-0.00004L, "0.0000"},
      {-1e-20L, "0.0000"},
      // Carries through every written digit.
      {9999.99995L, "10000.0000"},
      {-9999.99995L, "-10000.0000"},
      {0.99995L, "1.0000"},
      // Twelve significant digits leave fewer decimals; the rest are written as zeros.
      {12345678901.2345L, "12345678901.2000"},
      {123456789012.345L, "123456789012.0000"},
      {999999999999.4L, "999999999999.0000"},
      // Exact binary ties at the twelfth digit also go away from zero, not to even.
      {100000000000.5L, "100000000001.0000"},
      {100000000002.5L, "100000000003.0000"},
      {-100000000002.5L, "-100000000003.0000"},
      // More than twelve integer digits, also when only the rounding carry makes them.
      {999999999999.99995L, "1E0012"},
      {1e12L, "1E0012"},
      {1.5e13L, "1.5E0013"},
      {-1e13L, "-1E0013"},
      {1234567890123.5L, "1.23456789012E0012"},
      {123456789012345.0L, "1.23456789012E0014"},
      {1234567890125000.0L, "1.23456789013E0015"},
      {1e100L, "1E0100"},
      {-2.5e4000L, "-2.5E4000"},
  };
  ForEachSeparator([&](char separator) {
    for (const FormatRow& row : rows) {
      EXPECT_EQ(Fmt(row.value), Localised(row.text, separator)) << row.text;
    }
  });
}

// These values lie just below a decimal tie in binary. Their 18 significant digits end on the
// tie, which then rounds up; the C library's single rounding of the binary value goes down.
TEST_F(NumberText, RoundsTheEighteenDigitTextNotTheBinaryValue) {
  // 2.00005 is stored slightly low. At 18 digits it reads as 2.00005 followed by zeros, a tie at
  // the fourth decimal that goes up to 2.0001, while rounding the stored value directly gives
  // 2.0000.
  const FormatRow rows[] = {
      {2.00005L, "2.0001"},           {0.00025L, "0.0003"},
      {1000.00005L, "1000.0001"},     {12345.00005L, "12345.0001"},
      {-12345.00005L, "-12345.0001"}, {99999999.99995L, "100000000.0000"},
  };
  for (const FormatRow& row : rows) {
    char single_rounding[64];
    std::snprintf(single_rounding, sizeof single_rounding, "%.4Lf", row.value);
    // Keeps the row meaningful: if both methods gave the same text, the check below could not tell
    // them apart.
    ASSERT_NE(std::string(single_rounding), row.text) << "row no longer sits below a tie";
    EXPECT_EQ(Fmt(row.value), row.text);
  }
}

// The precision limits the significant digits, the digit count sets the decimals written. At
// precision 6, 1234567 has seven integer digits and turns into 1.23457E0006; at precision 3,
// 3.14159 keeps 3.14 and is padded to 3.1400.
TEST_F(NumberText, OtherPrecisionsAndDecimalCounts) {
  struct Row {
    long double value;
    int precision;
    int digits;
    const char* text;
  };
  const Row rows[] = {
      {2.5L, 12, 0, "3"},
      {-2.5L, 12, 0, "-3"},
      {-0.4L, 12, 0, "0"},
      {1234.5678L, 6, 2, "1234.57"},
      {1234567.0L, 6, 2, "1.23457E0006"},
      {3.14159L, 3, 4, "3.1400"},
      {0.1L, 18, 18, "0.100000000000000000"},
  };
  ForEachSeparator([&](char separator) {
    for (const Row& row : rows) {
      EXPECT_EQ(platform::FloatToStrF(row.value, FloatFormat::Fixed, row.precision, row.digits),
                Localised(row.text, separator))
          << row.text;
    }
  });
}

TEST_F(NumberText, FormattingNanOrInfinityIsAnInvalidOperation) {
  EXPECT_THROW(Fmt(std::numeric_limits<long double>::quiet_NaN()), platform::InvalidOperation);
  EXPECT_THROW(Fmt(-std::numeric_limits<long double>::infinity()), platform::InvalidOperation);
}

struct ReadRow {
  const char* text;
  long double value;
};

TEST_F(NumberText, ReadsPlainAndExponentTexts) {
  const ReadRow rows[] = {
      {"12", 12.0L},
      {" 12 ", 12.0L},
      {"\t12.5\t", 12.5L},
      {"-3.25", -3.25L},
      {"+7", 7.0L},
      {"5.", 5.0L},
      {".5", 0.5L},
      {"-.5", -0.5L},
      {"000123", 123.0L},
      {"0.1", 0.1L},
      {"233012345.6790", 233012345.679L},
      {"3.14159265358979323846264338327950288", 3.14159265358979323846264338327950288L},
      {"1E3", 1000.0L},
      {"1e+3", 1000.0L},
      {"2.5e-3", 2.5e-3L},
      {"1.5E0013", 1.5e13L},
      {"1e-4940", 1e-4940L},  // a denormal
      {"1e-5000", 0.0L},      // below the smallest denormal
  };
  ForEachSeparator([&](char separator) {
    for (const ReadRow& row : rows) {
      const std::string text = Localised(row.text, separator);
      EXPECT_EQ(platform::StrToFloat(text), row.value) << text;
    }
  });
  // 0 and -0 compare equal, so the kept sign has to be asked for separately.
  EXPECT_TRUE(std::signbit(platform::StrToFloat("-0")));
}

// The foreign mark is refused under either separator, since "1,5" is swapped to "1.5" when ',' is
// set. Overflow is an error as well: 1e5000 is rejected, whereas the reader turns 1e-5000 into
// zero.
TEST_F(NumberText, RejectsEveryOtherFloatText) {
  const char* const rows[] = {
      "",     "   ",     ".",     "-",    "+.",    "e5",    "1e",     "1e+",     "1.5.2",
      "1,5",  "1,000.5", "1 000", "0x10", "$10",   "inf",   "-inf",   "nan",     "12a",
      "1.0d", "--1",     "+-1",   "- 1",  "1e5.5", "1_000", "1e5000", "-1e5000",
  };
  ForEachSeparator([&](char separator) {
    for (const char* row : rows) {
      const std::string text = Localised(row, separator);
      try {
        platform::StrToFloat(text);
        ADD_FAILURE() << "accepted '" << text << "'";
      } catch (const platform::ConversionError& e) {
        EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid floating point value");
      }
    }
  });
}

TEST_F(NumberText, ReadsBackWhatItWrote) {
  const ReadRow rows[] = {
      {"233012345.6790", 233012345.679L},
      {"2333123456.7900", 2333123456.79L},
      {"1234.5679", 1234.5679L},
      {"-0.0001", -0.0001L},
      {"0.0000", 0.0L},
      {"1.5E0013", 1.5e13L},
      {"1.23456789012E0014", 123456789012000.0L},
  };
  // Paired by index with the rows above, so both arrays must keep the same order and length. The
  // row holds the text expected for the value and the rounded number that text stands for:
  // 1234.56789 gives 1234.5679.
  const long double written[] = {233012345.6789L, 2333123456.789L, 1234.56789L,       -0.00005L,
                                 -0.00004L,       1.5e13L,         123456789012345.0L};
  ForEachSeparator([&](char separator) {
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      const std::string text = Fmt(written[i]);
      ASSERT_EQ(text, Localised(rows[i].text, separator));
      const long double read = platform::StrToFloat(text);
      EXPECT_EQ(read, rows[i].value) << text;
      // Rounding loses digits only the first time: the number read back writes the same text
      // again.
      EXPECT_EQ(Fmt(read), text);
    }
  });
}

// The sign comes before the prefix, and the lowest value is accepted although its magnitude,
// 0x80000000, does not fit the positive range.
TEST(StrToInt, ReadsDecimalAndHexadecimalInTheSignedRange) {
  const struct {
    const char* text;
    std::int32_t value;
  } rows[] = {
      {"0", 0},
      {"42", 42},
      {"-42", -42},
      {"+42", 42},
      {"  17", 17},
      {"\t17", 17},
      {"0010", 10},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"$10", 16},
      {"$ff", 255},
      {"0x1F", 31},
      {"0X1f", 31},
      {"-$10", -16},
      {"$7FFFFFFF", 2147483647},
      {"-0x80000000", std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(platform::StrToInt(row.text), row.value) << row.text;
  }
}

// Hexadecimal is not wrapped into negative numbers, so $80000000 is out of range. Leading blanks
// pass but a trailing one does not, unlike in StrToFloat, and a sign after the prefix is refused.
TEST(StrToInt, RejectsOtherTextsAndValuesOutsideTheRange) {
  const char* const rows[] = {
      "",          "  ",         "2147483648", "-2147483649", "99999999999999999999",
      "$80000000", "0xFFFFFFFF", "12 ",        "12a",         "1.0",
      "1e3",       "1,000",      "0x",         "$",           "+",
      "-",         "- 5",        "$-5",        "0x-5",        "ff",
      "$G",
  };
  for (const char* row : rows) {
    try {
      platform::StrToInt(row);
      ADD_FAILURE() << "accepted '" << row << "'";
    } catch (const platform::ConversionError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("'") + row + "' is not a valid integer value");
    }
  }
}

TEST(IntToStr, WritesPlainDecimal) {
  EXPECT_EQ(platform::IntToStr(1000), "1000");
  EXPECT_EQ(platform::IntToStr(0), "0");
  EXPECT_EQ(platform::IntToStr(-2147483648LL), "-2147483648");
  EXPECT_EQ(platform::IntToStr(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
}

// The last character decides: a full stop, exclamation mark, closing bracket or quote leaves the
// text alone. An empty message stays empty.
TEST(ErrorReportText, AddsAFullStopUnlessTheMessageIsClosed) {
  const struct {
    const char* message;
    const char* shown;
  } rows[] = {
      {"", ""},
      {"Floating point overflow", "Floating point overflow."},
      {"'x' is not a valid integer value", "'x' is not a valid integer value."},
      {"Done.", "Done."},
      {"Stop!", "Stop!"},
      {"(closed)", "(closed)"},
      {"[closed]", "[closed]"},
      {"{closed}", "{closed}"},
      {"quoted 'x'", "quoted 'x'"},
      {"quoted \"x\"", "quoted \"x\""},
      {"Really?", "Really?."},  // a question mark does not close a message
      {"trailing blank ", "trailing blank ."},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(platform::ErrorReportText(row.message), row.shown) << row.message;
  }
}

}  // namespace
