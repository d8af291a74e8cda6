/*
 * Checks the command-line parser and the usage text. ParseArguments answers with a variant that
 * holds either the Options or an ArgumentError, so the table tests walk their rows, assert which
 * of the two came back, and then compare the fields or the whole message. Each row is parsed by a
 * call of its own. The messages are matched to the letter, so a change of wording in the parser
 * needs the same change in the rows here. The usage text is searched for phrases instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "cli/options/Options.h"
#include "tscrate/RateMeasurement.h"

namespace {

using cli::ArgumentError;
using cli::MeasurementMethod;
using cli::Options;
using cli::ParseArguments;

// An argument list that must be accepted, with the values expected from it. A row states all the
// values, so the options it leaves out are checked for their defaults: 1 second, 5 tests, the
// precise method.
struct GoodRow {
  std::vector<std::string> arguments;
  // Compared without a tolerance, hence the L on the fractions in the rows: where long double is
  // wider than double, 2e-3 and 2e-3L are different numbers.
  long double seconds;
  int tests;
  MeasurementMethod method;
  bool coreClock;
  // False stands for every format but JSON, not for text in particular.
  bool json;
};

// The limits themselves are accepted: 0.001 and 1000000 seconds, 1 and 1000 tests. One leading
// plus is allowed, and of a repeated option the last value counts: "--tests 3 --tests 4" gives 4.
TEST(ParseArguments, AcceptsEveryOptionInBothSpellings) {
  const GoodRow rows[] = {
      {{}, 1.0L, 5, MeasurementMethod::Precise, false, false},
      {{"--seconds", "0.25"}, 0.25L, 5, MeasurementMethod::Precise, false, false},
      {{"--seconds=2e-3"}, 2e-3L, 5, MeasurementMethod::Precise, false, false},
      {{"--seconds", "0.001"}, 0.001L, 5, MeasurementMethod::Precise, false, false},
      {{"--seconds", "1000000"}, 1.0e6L, 5, MeasurementMethod::Precise, false, false},
      {{"--seconds", "+1"}, 1.0L, 5, MeasurementMethod::Precise, false, false},
      {{"--seconds=+.5"}, 0.5L, 5, MeasurementMethod::Precise, false, false},
      {{"--tests", "1"}, 1.0L, 1, MeasurementMethod::Precise, false, false},
      {{"--tests=1000"}, 1.0L, 1000, MeasurementMethod::Precise, false, false},
      {{"--tests", "+7"}, 1.0L, 7, MeasurementMethod::Precise, false, false},
      {{"--method", "classic"}, 1.0L, 5, MeasurementMethod::Classic, false, false},
      {{"--method=precise"}, 1.0L, 5, MeasurementMethod::Precise, false, false},
      {{"--core-clock", "--json"}, 1.0L, 5, MeasurementMethod::Precise, true, true},
      {{"--tests", "3", "--tests", "4"}, 1.0L, 4, MeasurementMethod::Precise, false, false},
      {{"--json", "--method", "classic", "--seconds", "8", "--tests", "2", "--core-clock"},
       8.0L,
       2,
       MeasurementMethod::Classic,
       true,
       true},
  };
  for (const GoodRow& row : rows) {
    // The list carries no program name: the empty row is a run without arguments and yields the
    // defaults.
    const auto parsed = ParseArguments(row.arguments);
    const std::string where = ::testing::PrintToString(row.arguments);
    // An ASSERT, as std::get would throw on the wrong alternative. It ends the test, so the rows
    // after a failing one are not tried.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << where;
    const Options& o = std::get<Options>(parsed);
    EXPECT_EQ(o.Seconds, row.seconds) << where;
    EXPECT_EQ(o.Tests, row.tests) << where;
    EXPECT_EQ(o.Method, row.method) << where;
    EXPECT_EQ(o.CoreClock, row.coreClock) << where;
    EXPECT_EQ(o.Format == cli::OutputFormat::Json, row.json) << where;
    EXPECT_FALSE(o.Help) << where;
    EXPECT_FALSE(o.Version) << where;
  }
}

TEST(ParseArguments, HelpAndVersionAreFlags) {
  for (const char* help : {"--help", "-h"}) {
    // The flag comes after an option with its value, so it must be recognised past the first
    // position.
    const auto parsed = ParseArguments({"--tests", "3", help});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    EXPECT_TRUE(std::get<Options>(parsed).Help);
  }
  const auto parsed = ParseArguments({"--version"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  EXPECT_TRUE(std::get<Options>(parsed).Version);
}

// The parser may not stop at the first bad argument: in "--seconds abc --help" the error comes
// first, and still Options must come back.
TEST(ParseArguments, HelpAndVersionWinOverBadArgumentsAnywhere) {
  // In "--seconds --help" the flag stands where a value is due, and wins there too instead of
  // being read as a bad number.
  const std::vector<std::vector<std::string>> rows = {
      {"--seconds", "abc", "--help"}, {"--bogus", "-h"},  {"--help", "--tests", "0"},
      {"--seconds", "--help"},        {"5", "--version"},
  };
  for (const auto& arguments : rows) {
    const auto parsed = ParseArguments(arguments);
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << ::testing::PrintToString(arguments);
    const Options& options = std::get<Options>(parsed);
    // Either flag will do, since the last row asks for the version and the others for help.
    EXPECT_TRUE(options.Help || options.Version) << ::testing::PrintToString(arguments);
  }
}

// An argument list that must be refused, with the complete message. The watch test further down
// uses it too.
struct BadRow {
  std::vector<std::string> arguments;
  std::string message;
};

// With several arguments the message names the bad one: "--tests 2 --seconds x --tests 3" is
// refused for --seconds, although the tests around it are fine.
TEST(ParseArguments, RejectsBadArgumentsWithAMessageNamingThem) {
  // Beyond long double's range one way or the other, whatever the sign of the exponent says.
  const std::string huge = "1" + std::string(5000, '0') + "e-10";
  // This is 10 to the power -5001, and huge is 10 to the power 4990, while even an 80-bit long
  // double ends near 3.6e-4951 and 1.2e4932. Judging by the exponent's sign would call huge too
  // small, and tiny has no exponent to judge by.
  const std::string tiny = "0." + std::string(5000, '0') + "1";
  // A figure too large or too small for its type is still a number, and is refused for its range:
  // 99999999999999999999 overflows 64 bits and is reported as more than 1000. The sign is judged
  // before the size, so -1e-5000 is "not above 0" and not "less than 0.001". A second sign makes
  // the text no number at all.
  const BadRow rows[] = {
      {{"--seconds", "abc"}, "--seconds: 'abc' is not a number"},
      {{"--seconds", "1,5"}, "--seconds: '1,5' is not a number"},
      {{"--seconds", ""}, "--seconds: '' is not a number"},
      {{"--seconds", "nan"}, "--seconds: 'nan' is not a number"},
      {{"--seconds", "inf"}, "--seconds: 'inf' is not a number"},
      {{"--seconds", "0"}, "--seconds: '0' is not above 0"},
      {{"--seconds=-1"}, "--seconds: '-1' is not above 0"},
      {{"--seconds", "1e7"}, "--seconds: '1e7' is more than 1000000 seconds"},
      {{"--seconds", "1e5000"}, "--seconds: '1e5000' is more than 1000000 seconds"},
      {{"--seconds", huge}, "--seconds: '" + huge + "' is more than 1000000 seconds"},
      {{"--seconds", "1e-5000"}, "--seconds: '1e-5000' is less than 0.001 seconds"},
      {{"--seconds", tiny}, "--seconds: '" + tiny + "' is less than 0.001 seconds"},
      {{"--seconds", "1e-12"}, "--seconds: '1e-12' is less than 0.001 seconds"},
      {{"--seconds", "0.000999"}, "--seconds: '0.000999' is less than 0.001 seconds"},
      {{"--seconds", "-1e-5000"}, "--seconds: '-1e-5000' is not above 0"},
      {{"--seconds", "+-1"}, "--seconds: '+-1' is not a number"},
      {{"--seconds", "-+1"}, "--seconds: '-+1' is not a number"},
      {{"--seconds", "++1"}, "--seconds: '++1' is not a number"},
      {{"--seconds", "+"}, "--seconds: '+' is not a number"},
      {{"--seconds", "+inf"}, "--seconds: '+inf' is not a number"},
      {{"--seconds"}, "--seconds needs a value"},
      {{"--tests", "1001"}, "--tests: '1001' is more than 1000"},
      {{"--tests", "0"}, "--tests: '0' is less than 1"},
      {{"--tests", "-3"}, "--tests: '-3' is less than 1"},
      {{"--tests", "2.5"}, "--tests: '2.5' is not a whole number"},
      {{"--tests", "+-5"}, "--tests: '+-5' is not a whole number"},
      {{"--tests", "--5"}, "--tests: '--5' is not a whole number"},
      {{"--tests=-"}, "--tests: '-' is not a whole number"},
      {{"--tests", "99999999999999999999"}, "--tests: '99999999999999999999' is more than 1000"},
      {{"--tests", "-99999999999999999999"}, "--tests: '-99999999999999999999' is less than 1"},
      {{"--tests"}, "--tests needs a value"},
      {{"--method", "fast"}, "--method: 'fast' is neither precise nor classic"},
      {{"--frequency"}, "unknown option '--frequency'"},
      {{"--frequency=3"}, "unknown option '--frequency'"},
      {{"-x"}, "unknown option '-x'"},
      {{"5"}, "unexpected argument '5'"},
      {{"--json=yes"}, "--json takes no value"},
      {{"--tests", "2", "--seconds", "x", "--tests", "3"}, "--seconds: 'x' is not a number"},
  };
  for (const BadRow& row : rows) {
    const auto parsed = ParseArguments(row.arguments);
    const std::string where = ::testing::PrintToString(row.arguments);
    ASSERT_TRUE(std::holds_alternative<ArgumentError>(parsed)) << where;
    const std::string& message = std::get<ArgumentError>(parsed).Message;
    EXPECT_EQ(message, row.message) << where;
    // A refusal stays on one line. As the message was just compared with the row, this also
    // catches a line break written into an expected text.
    EXPECT_EQ(message.find('\n'), std::string::npos) << where;
  }
}

// Without --count the count is 0, a value that cannot be asked for, as the next test has "--count
// 0" refused. The interval defaults to 1 second.
TEST(ParseArguments, WatchTakesItsIntervalCountAndFormats) {
  struct Row {
    std::vector<std::string> arguments;
    long double interval;
    long long count;
    cli::OutputFormat format;
  };
  // Both ends of the ranges are accepted: 0.1 and 86400 seconds, 1 and 1000000000 records.
  // "--format=csv" may come before --watch, so whether it is allowed can be settled only once all
  // the arguments are read.
  const Row rows[] = {
      {{"--watch"}, 1, 0, cli::OutputFormat::Text},
      {{"--watch", "--interval", "0.5", "--count", "3", "--format", "jsonl"},
       0.5L,
       3,
       cli::OutputFormat::Jsonl},
      {{"--format=csv", "--watch", "--count=1"}, 1, 1, cli::OutputFormat::Csv},
      {{"--watch", "--interval", "0.1", "--count", "1000000000"},
       0.1L,
       1000000000,
       cli::OutputFormat::Text},
      {{"--watch", "--interval=86400"}, 86400, 0, cli::OutputFormat::Text},
      {{"--watch", "--format", "openmetrics", "--output", "cpu.prom"},
       1,
       0,
       cli::OutputFormat::OpenMetrics},
  };
  for (const Row& row : rows) {
    const auto parsed = ParseArguments(row.arguments);
    const std::string where = ::testing::PrintToString(row.arguments);
    // The std::get in the message runs only when the assertion fails, when the variant holds the
    // error; on a good row it would throw.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed))
        << where << ": " << std::get<ArgumentError>(parsed).Message;
    const Options& o = std::get<Options>(parsed);
    EXPECT_TRUE(o.Watch) << where;
    EXPECT_EQ(o.IntervalSeconds, row.interval) << where;
    EXPECT_EQ(o.Count, row.count) << where;
    EXPECT_EQ(o.Format, row.format) << where;
  }
}

// Out of range, and the combinations a watch cannot make sense of: refused, never ignored.
TEST(ParseArguments, RefusesWatchOutsideItsRangesAndWithWhatItCannotCombine) {
  // A negative interval gets the lower limit's message, unlike --seconds, which has one of its own
  // for figures not above 0. A clash is worded from --watch's side whichever option came first, as
  // "--seconds 2 --watch" shows.
  const BadRow rows[] = {
      {{"--watch", "--interval", "0.05"}, "--interval: '0.05' is less than 0.1 seconds"},
      {{"--watch", "--interval", "-1"}, "--interval: '-1' is less than 0.1 seconds"},
      {{"--watch", "--interval", "86401"},
       "--interval: '86401' is more than 86400 seconds (a day)"},
      {{"--watch", "--interval", "1e5000"},
       "--interval: '1e5000' is more than 86400 seconds (a day)"},
      {{"--watch", "--interval", "soon"}, "--interval: 'soon' is not a number"},
      {{"--watch", "--count", "0"}, "--count: '0' is less than 1"},
      {{"--watch", "--count", "2.5"}, "--count: '2.5' is not a whole number"},
      {{"--watch", "--count", "1000000001"}, "--count: '1000000001' is more than 1000000000"},
      {{"--watch", "--count"}, "--count needs a value"},
      {{"--watch=yes"}, "--watch takes no value"},
      {{"--interval", "2"}, "--interval needs --watch"},
      {{"--count=3"}, "--count needs --watch"},
      {{"--format", "csv"},
       "--format csv needs --watch (its records are one per CPU per interval)"},
      {{"--format", "jsonl", "--tests", "2"},
       "--format jsonl needs --watch (its records are one per CPU per interval)"},
      {{"--watch", "--tests", "3"}, "--watch cannot be combined with --tests"},
      {{"--seconds", "2", "--watch"}, "--watch cannot be combined with --seconds"},
      {{"--watch", "--method", "classic"}, "--watch cannot be combined with --method"},
      {{"--watch", "--core-clock"}, "--watch cannot be combined with --core-clock"},
      {{"--watch", "--sources"}, "--watch cannot be combined with --sources"},
      {{"--watch", "--all-cpus"}, "--watch cannot be combined with --all-cpus"},
      {{"--watch", "--clock"}, "--watch cannot be combined with --clock"},
      {{"--watch", "--plot", "run.svg"},
       "--watch cannot be combined with --plot (its picture is of one run)"},
      {{"--watch", "--json", "--format", "csv"}, "--watch cannot be combined with --json"},
      {{"--watch", "--format", "json"},
       "--watch cannot be combined with --format json (one document at the end): use --format "
       "jsonl"},
      {{"--watch", "--format", "openmetrics"},
       "--watch --format openmetrics needs --output FILE, rewritten every interval"},
      {{"--watch", "--format", "csv", "--output", "log.csv"},
       "--watch --output needs --format openmetrics: the records and the table go to standard "
       "output (redirect it to log them)"},
      {{"--format", "yaml"}, "--format: 'yaml' is none of text, json, openmetrics, csv, jsonl"},
  };
  for (const BadRow& row : rows) {
    const auto parsed = ParseArguments(row.arguments);
    const std::string where = ::testing::PrintToString(row.arguments);
    ASSERT_TRUE(std::holds_alternative<ArgumentError>(parsed)) << where;
    EXPECT_EQ(std::get<ArgumentError>(parsed).Message, row.message) << where;
  }
}

// The clock the rate is counted in is the system's own, as the library names it.
TEST(UsageText, NamesTheReferenceClock) {
  // The line break after "clock" is part of the text looked for, so wrapping the usage text
  // differently there fails this test even if the words stay.
  EXPECT_NE(cli::UsageText().find(std::string("clock\n(") + tscrate::ReferenceClock() + ")"),
            std::string::npos)
      << cli::UsageText();
}

// Line breaks become spaces first, so these phrases are found wherever the text wraps.
TEST(UsageText, StatesTheSeparatorRule) {
  std::string text = cli::UsageText();
  std::replace(text.begin(), text.end(), '\n', ' ');
  // Matches the letters inside longer words too: "significant" or "design" in the usage text would
  // fail it.
  EXPECT_EQ(text.find("sign"), std::string::npos) << text;
  EXPECT_NE(text.find("S takes a point as its decimal separator"), std::string::npos) << text;
  EXPECT_NE(text.find("JSON output writes a point too"), std::string::npos) << text;
  EXPECT_NE(text.find("text output writes the locale's decimal separator"), std::string::npos)
      << text;
}

}  // namespace
