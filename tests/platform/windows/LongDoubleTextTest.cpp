// The long double readers Windows needs: from_chars's contract at the full 64-bit precision, and
// the C syntax whatever locale the process has set.

#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstring>
#include <limits>
#include <string>

#include "platform/NumberText.h"
#include "platform/windows/LongDoubleText.h"

namespace {

constexpr long double kUntouched = -7.0L;

TEST(LongDoubleText, FromCharsReadsTheGeneralFormatToTheLastBit) {
  struct Row {
    const char* text;
    std::errc error;
    std::size_t used;   // characters taken, as from_chars's returned pointer says
    long double value;  // kUntouched when the value must be left as it was
  };
  const long double largest = std::numeric_limits<long double>::max();
  const Row rows[] = {
      // A double would give 0.1000000000000000055511151231257827.
      {"0.1", std::errc(), 3, 0.1L},
      {"2.00005", std::errc(), 7, 2.00005L},
      {"-2.5", std::errc(), 4, -2.5L},
      {"5.", std::errc(), 2, 5.0L},
      {".5", std::errc(), 2, 0.5L},
      {"1e400", std::errc(), 5, 1e400L},  // beyond a double's range, within a long double's
      {"1.18973149535723176502e+4932", std::errc(), 28, largest},
      // Underflow to a denormal is out of range too, as libstdc++'s from_chars has it.
      {"3.6451995318824746025e-4951", std::errc::result_out_of_range, 27, kUntouched},
      {"1e5000", std::errc::result_out_of_range, 6, kUntouched},
      {"1e-5000", std::errc::result_out_of_range, 7, kUntouched},
      // The number ends where the syntax does.
      {"1e", std::errc(), 1, 1.0L},
      {"1e+", std::errc(), 1, 1.0L},
      {"0x10", std::errc(), 1, 0.0L},
      {"1,5", std::errc(), 1, 1.0L},
      {"12 ", std::errc(), 2, 12.0L},
      // No number at all: the pointer stays at the start.
      {"", std::errc::invalid_argument, 0, kUntouched},
      {".", std::errc::invalid_argument, 0, kUntouched},
      {"e5", std::errc::invalid_argument, 0, kUntouched},
      {"+1", std::errc::invalid_argument, 0, kUntouched},
      {" 1", std::errc::invalid_argument, 0, kUntouched},
      {"inf", std::errc::invalid_argument, 0, kUntouched},
      {"nan", std::errc::invalid_argument, 0, kUntouched},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    long double value = kUntouched;
    const char* end = row.text + std::strlen(row.text);
    errno = EDOM;
    const auto [stop, error] = platform::FromChars(row.text, end, value);
    EXPECT_EQ(error, row.error);
    EXPECT_EQ(static_cast<std::size_t>(stop - row.text), row.used);
    EXPECT_EQ(value, row.value);
    EXPECT_EQ(errno, EDOM);  // kept, as from_chars keeps it
  }
}

// A library may set the process's C locale; mingw's strtold then reads its radix only.
TEST(LongDoubleText, TheProcessLocaleDoesNotChangeTheReading) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  const char saved_separator = platform::DecimalSeparator();
  for (const char* locale : {"C", "German_Germany.1252", "French_France.1252"}) {
    SCOPED_TRACE(locale);
    ASSERT_NE(std::setlocale(LC_NUMERIC, locale), nullptr);
    std::size_t used = 0;
    EXPECT_EQ(platform::StrToLongDoubleC("1.25", used), 1.25L);
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(platform::StrToLongDoubleC("1,25", used), 1.0L);  // the C syntax has no comma
    EXPECT_EQ(used, 1u);
    const std::string tenth = "0.1";
    long double value = 0;
    platform::FromChars(tenth.data(), tenth.data() + tenth.size(), value);
    EXPECT_EQ(value, 0.1L);
    // The number texts, whichever separator they were given.
    platform::SetDecimalSeparator(',');
    EXPECT_EQ(platform::StrToFloat("2,5"), 2.5L);
    platform::SetDecimalSeparator('.');
    EXPECT_EQ(platform::StrToFloat("2.5"), 2.5L);
    EXPECT_EQ(platform::FloatToStrF(2.5L, platform::FloatFormat::Fixed, 12, 2), "2.50");
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
  platform::SetDecimalSeparator(saved_separator);
}

}  // namespace
