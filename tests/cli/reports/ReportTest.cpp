/*
 * These tests pin the exact text and JSON that the cli's report functions give for fixed inputs.
 * The helpers at the top build one run of two tests whose figures agree with each other, and the
 * tests either compare whole outputs with literals or change one field and look for its effect.
 * The decimal separator is state outside the test objects, so the fixture sets it to a point on
 * both sides of each test. The last part sweeps thousands of ppm figures to hold the JSON and the
 * text to the same digits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/reports/JsonReport.h"
#include "cli/reports/TextReport.h"
#include "platform/NumberText.h"

namespace {

using cli::TestOutcome;

// With these figures the uncertainty is 0.7587 / 2599998140.28 * 1e6 = 0.0002918 ppm, which the
// expected text and JSON show as 0.000292.
tscrate::Rate PreciseDetails() {
  return {.Hz = 2599998140.28,
          .UncertaintyHz = 0.7587,
          .SamplesUsed = 63,
          .SamplesRejected = 1,
          .NarrowestBracketCycles = 102,
          .Cpu = 1,
          .CpusSeen = {}};
}

tscrate::ClockContext VirtualMachineContext() {
  tscrate::ClockContext context;
  context.ClockSource = "kvm-clock";
  context.ClockFollowsCounter = true;
  context.InvariantCounter = true;
  context.Hypervisor = true;
  context.KernelFrequencyAvailable = true;
  context.KernelFrequencyHz = 2599998000.0;
  context.KernelFrequencySource = "cpu MHz of cpu0 (/proc/cpuinfo)";
  return context;
}

// The first test carries precise details and the second has none, so one report exercises both
// shapes of a result. A test that needs a variant changes its own copy, since each call builds a
// new report.
cli::RunReport FixedReport() {
  cli::RunReport report;
  report.Settings.Seconds = 0.5L;
  report.Settings.Tests = 2;
  report.Context = VirtualMachineContext();
  report.Tests = {TestOutcome{2599998140.28L, PreciseDetails()},
                  TestOutcome{2599998139.6L, std::nullopt}};
  // The summary is written by hand and must be kept in step with the two results above: their mean
  // is 2599998139.94, each lies 0.34 Hz from it, and 0.34 / 2599998139.94 * 1e6 gives 0.000130769
  // ppm.
  report.Summary = timebase::SeriesSummary{2599998139.94L, 0.34L, 0.000130769L};
  report.CoreClock = tscrate::CoreClock{.MedianHz = 3580712229.83,
                                        .LowerQuartileHz = 3499578863.91,
                                        .UpperQuartileHz = 3592363346.58,
                                        .LowestHz = 430307601.384,
                                        .HighestHz = 3600000000.0,
                                        .Repeats = 31,
                                        .AdditionsPerRepeat = 2000000};
  return report;
}

// Every test here sets the separator it needs and puts the point back.
struct ReportTest : ::testing::Test {
  // The destructor resets the separator as well, so a test that switched to a comma leaves no
  // trace even when an ASSERT ends it early.
  ReportTest() { platform::SetDecimalSeparator('.'); }
  ~ReportTest() override { platform::SetDecimalSeparator('.'); }
};

TEST_F(ReportTest, TestLinesUseTheWindowsNumberFormat) {
  // The index counts from 0 and the label from 1. The expected figures keep twelve significant
  // digits and are then padded to four decimals: 2333123456.789 becomes 2333123456.79 and prints
  // as .7900, while the shorter 233012345.6789 has room for a third decimal and prints as .6790.
  EXPECT_EQ(cli::TextTestLine(0, TestOutcome{2333123456.789L, std::nullopt}),
            "Test 1: 2333123456.7900 Hz\n");
  EXPECT_EQ(cli::TextTestLine(11, TestOutcome{233012345.6789L, std::nullopt}),
            "Test 12: 233012345.6790 Hz\n");
  EXPECT_EQ(cli::TextTestLine(1, TestOutcome{2599998140.28L, PreciseDetails()}),
            "Test 2: 2599998140.2800 Hz  +/- 0.7587 Hz (0.000292 ppm), 63 samples used, "
            "1 rejected\n");
  // A Cpu of -1 stands for a thread that was not held on one CPU. The searched piece includes the
  // newline, so the remark must also end the line.
  tscrate::Rate unpinned = PreciseDetails();
  unpinned.Cpu = -1;
  EXPECT_NE(cli::TextTestLine(0, TestOutcome{1, unpinned}).find(", thread not pinned\n"),
            std::string::npos);
}

TEST_F(ReportTest, SummaryGivesTheDeviationInHzAndPpm) {
  // The second argument is the number of results behind the summary. The ppm figure is cut to
  // three significant digits, 0.31393 to 0.314, while the Hz figures keep four decimals.
  EXPECT_EQ(cli::TextSummary(timebase::SeriesSummary{2599994099.94L, 816.2462L, 0.31393L}, 5),
            "Mean:               2599994099.9400 Hz\n"
            "Standard deviation: 816.2462 Hz = 0.314 ppm of the mean (population)\n");
  // Two results agreeing to the last digit do have a deviation, of 0.
  EXPECT_EQ(cli::TextSummary(timebase::SeriesSummary{2599994099.94L, 0, 0}, 2),
            "Mean:               2599994099.9400 Hz\n"
            "Standard deviation: 0.0000 Hz = 0 ppm of the mean (population)\n");
}

TEST_F(ReportTest, ASingleResultHasNoDeviation) {
  // This is the same summary as the zero deviation of two results above, with only the count
  // changed to 1. The count therefore has to choose the wording, because the zeros cannot tell the
  // two cases apart.
  EXPECT_EQ(cli::TextSummary(timebase::SeriesSummary{2599994099.94L, 0, 0}, 1),
            "Mean:               2599994099.9400 Hz\n"
            "Standard deviation: none, a single result has no spread\n");

  // In the document only the deviation's two figures differ from a run of two: they are null.
  cli::RunReport one = FixedReport();
  // An error on the second test leaves one result, but the summary still holds the deviation of
  // 0.34 Hz. The nulls expected below can thus only come from counting the tests that succeeded.
  one.Tests[1].Error = "The clock CLOCK_MONOTONIC_RAW cannot be read";
  auto document = nlohmann::ordered_json::parse(cli::JsonReport(one));
  auto expected = nlohmann::ordered_json::parse(cli::JsonReport(FixedReport()));
  // The results differ by the error just set, so they are copied across to keep them out of the
  // comparison. Everything else must match the run of two, apart from the two deviation figures.
  expected["results"] = document["results"];
  expected["standard_deviation_hz"] = nullptr;
  expected["standard_deviation_ppm"] = nullptr;
  EXPECT_EQ(document, expected);
}

TEST_F(ReportTest, PpmFiguresKeepThreeSignificantDigits) {
  const struct {
    long double ppm;
    const char* text;
  } rows[] = {
      {0.000401L, "0.000401"},    // the precise method's uncertainty over 1 s
      {0.0000396L, "0.0000396"},  // and over 10 s
      {0.31393L, "0.314"},
      {1.0L, "1.00"},
      {12.345L, "12.3"},
      {159.7L, "160"},  // the classic method over 10 ms
      {23456.7L, "23457"},
      {0.0L, "0"},
      {4.2e-19L, "0.000000000000000000"},  // beyond the format's 18 decimals
  };
  for (const auto& row : rows) {
    EXPECT_EQ(cli::PpmNumber(row.ppm), row.text) << static_cast<double>(row.ppm);
  }
  // The separator has to reach the ppm figure and the Hz figures alike, so the summary is checked
  // along with the bare number.
  platform::SetDecimalSeparator(',');
  EXPECT_EQ(cli::PpmNumber(0.31393L), "0,314");
  EXPECT_EQ(cli::TextSummary(timebase::SeriesSummary{1, 0.5L, 0.0000396L}, 2),
            "Mean:               1,0000 Hz\n"
            "Standard deviation: 0,5000 Hz = 0,0000396 ppm of the mean (population)\n");
}

TEST_F(ReportTest, ContextNamesTheSourceTheDeclarationsAndTheFigure) {
  // The part before the sentence is compared literally. The sentence itself is compared with what
  // ContextSentence returns, so a change to its wording does not break this test.
  const std::string text = cli::TextContext(VirtualMachineContext());
  EXPECT_EQ(text.substr(0, text.find("The result")),
            "Clock source:       kvm-clock (computed from the time-stamp counter)\n"
            "Invariant counter:  yes\n"
            "Hypervisor:         yes\n"
            "Kernel's figure:    2599998000.0000 Hz, cpu MHz of cpu0 (/proc/cpuinfo)\n");
  // The sentence follows, broken between words into lines of at most 78 characters.
  std::string sentence = text.substr(text.find("The result"));
  // Each pass measures one line without its newline. The loop relies on the text ending in a
  // newline: the last pass then sets start to the size of the text and stops.
  for (std::size_t start = 0, end = 0; start < sentence.size(); start = end + 1) {
    end = sentence.find('\n', start);
    EXPECT_LE(end - start, 78u) << sentence.substr(start, end - start);
  }
  // Turning the breaks back into spaces must give the unbroken sentence, which shows that no word
  // was split or lost. The final newline becomes a space too, hence the one added to the expected
  // sentence.
  std::replace(sentence.begin(), sentence.end(), '\n', ' ');
  EXPECT_EQ(sentence, cli::ContextSentence(VirtualMachineContext()) + " ");

  // A context left at its defaults stands for a machine on which nothing could be read.
  const std::string unknown = cli::TextContext(tscrate::ClockContext{});
  EXPECT_NE(unknown.find("Clock source:       unknown (not readable)\n"), std::string::npos);
  EXPECT_NE(unknown.find("Kernel's figure:    not readable\n"), std::string::npos);
}

TEST_F(ReportTest, CoreClockIsLabelledAsAnEstimateBesideTheCounter) {
  // The text leaves out the lowest and highest rates and the additions per repeat, which the JSON
  // document does carry.
  EXPECT_EQ(cli::TextCoreClock(*FixedReport().CoreClock),
            "Core clock:         3580712229.8300 Hz under load, not the counter's rate:\n"
            "                    an estimate from dependent additions, median of 31 repeats,\n"
            "                    middle half from 3499578863.9100 to 3592363346.5800 Hz\n");
}

TEST_F(ReportTest, HeadingNamesMethodTestsAndWait) {
  cli::Options options;
  // The first line also pins the defaults of the options: the precise method, 5 tests, 1 s. The
  // second case covers the singular "test".
  EXPECT_EQ(cli::TextSeriesHeading(options), "Method precise: 5 tests of 1 s\n");
  options.Method = cli::MeasurementMethod::Classic;
  options.Tests = 1;
  options.Seconds = 0.25L;
  EXPECT_EQ(cli::TextSeriesHeading(options), "Method classic: 1 test of 0.25 s\n");
}

// Replaces the first occurrence of a placeholder.
std::string Filled(std::string text, const std::string& placeholder, const std::string& value) {
  // The placeholder must occur in the text: otherwise find returns npos and replace throws
  // std::out_of_range.
  return text.replace(text.find(placeholder), placeholder.size(), value);
}

// The comparison is byte for byte, so the order of the members, the indentation and the final
// newline are fixed as well. The second result has no precise details and therefore only its
// frequency and error, without nulls for the rest. The bracket is set as 102 but written as 102.0.
TEST_F(ReportTest, JsonDocumentOnFixedValues) {
  // clang-format off
  std::string expected = R"json({
  "program": "cpu-frequency-cli",
  "version": "@VERSION@",
  "method": "precise",
  "seconds": 0.5,
  "tests": 2,
  "context": {
    "clock_source": "kvm-clock",
    "clock_source_follows_counter": true,
    "invariant_counter": true,
    "hypervisor": true,
    "kernel_frequency_hz": 2599998000.0,
    "kernel_frequency_source": "cpu MHz of cpu0 (/proc/cpuinfo)",
    "note": "@NOTE@"
  },
  "results": [
    {
      "frequency_hz": 2599998140.28,
      "uncertainty_hz": 0.7587,
      "uncertainty_ppm": 0.000292,
      "samples_used": 63,
      "samples_rejected": 1,
      "narrowest_bracket_cycles": 102.0,
      "pinned_cpu": 1,
      "error": null
    },
    {
      "frequency_hz": 2599998139.6,
      "error": null
    }
  ],
  "mean_hz": 2599998139.94,
  "standard_deviation_hz": 0.34,
  "standard_deviation_ppm": 0.000131,
  "core_clock": {
    "median_hz": 3580712229.83,
    "lower_quartile_hz": 3499578863.91,
    "upper_quartile_hz": 3592363346.58,
    "lowest_hz": 430307601.384,
    "highest_hz": 3600000000.0,
    "repeats": 31,
    "additions_per_repeat": 2000000,
    "note": "Estimated under load from chains of dependent additions, one core cycle each; not the counter's rate."
  }
}
)json";
  // clang-format on
  expected = Filled(expected, "@VERSION@", CPUFREQ_VERSION);
  // The sentence goes in unescaped, so this works only while it holds no character that JSON must
  // escape, such as a quote.
  expected = Filled(expected, "@NOTE@", cli::ContextSentence(VirtualMachineContext()));
  EXPECT_EQ(cli::JsonReport(FixedReport()), expected);
}

TEST_F(ReportTest, JsonKeepsThePointAndWritesNullForWhatIsUnknown) {
  // JSON allows only a point in numbers, so the comma chosen here must not reach the document.
  platform::SetDecimalSeparator(',');
  cli::RunReport report = FixedReport();
  report.Context = tscrate::ClockContext{};
  report.CoreClock.reset();
  const std::string json = cli::JsonReport(report);
  EXPECT_NE(json.find("\"mean_hz\": 2599998139.94,"), std::string::npos);
  EXPECT_NE(json.find("\"standard_deviation_ppm\": 0.000131,"), std::string::npos);
  EXPECT_NE(json.find("\"clock_source\": null,"), std::string::npos);
  EXPECT_NE(json.find("\"clock_source_follows_counter\": null,"), std::string::npos);
  EXPECT_NE(json.find("\"kernel_frequency_hz\": null,"), std::string::npos);
  EXPECT_NE(json.find("\"kernel_frequency_source\": null,"), std::string::npos);
  // The closing brace in the searched text also requires core_clock to be the last member when it
  // is null.
  EXPECT_NE(json.find("\"core_clock\": null\n}"), std::string::npos);
  // The terminal's text keeps the user's separator, as the window does.
  EXPECT_EQ(cli::TextTestLine(0, TestOutcome{1.5L, std::nullopt}), "Test 1: 1,5000 Hz\n");
}

// The significant digits of a JSON number: no sign, point, exponent or leading and trailing zeros.
std::size_t SignificantDigits(std::string number) {
  // The exponent goes first, or its digits would be counted. For 0.000649 the digits left are
  // 0000649, with the first nonzero at index 4 and the last at 6, which makes 3. A number of zeros
  // alone gives 0.
  number = number.substr(0, number.find_first_of("eE"));
  std::erase_if(number, [](char c) { return c == '-' || c == '.'; });
  const std::size_t first = number.find_first_not_of('0');
  return first == std::string::npos ? 0 : number.find_last_not_of('0') - first + 1;
}

// Comparing values instead of strings lets two layouts of one number match, such as 1e-12 and
// 0.000000000001. from_chars ignores the locale and leaves the value at 0 when the text does not
// start with a number.
double ReadBack(const std::string& number) {
  double value = 0;
  std::from_chars(number.data(), number.data() + number.size(), value);
  return value;
}

// Every ppm figure of three significant digits, from 1e-12 to 999 ppm: the document carries the
// text's figure in its three digits, laid out as the JSON library lays out numbers. The library's
// own writer gave some of them seventeen digits (0.000649 as 0.0006489999999999999).
TEST_F(ReportTest, JsonFiguresHaveTheTextsDigits) {
  // With a rate of 1e9 Hz, an uncertainty of ppm * 1000 Hz gives back the wanted ppm figure.
  constexpr double kHz = 1e9;
  cli::RunReport report = FixedReport();
  report.Tests = {TestOutcome{kHz, PreciseDetails()}};
  report.Tests[0].Precise->Hz = kHz;
  const std::string key = "\"uncertainty_ppm\": ";
  // The two loops make 15 * 900 = 13500 figures, so the checks inside are ASSERTs, which stop at
  // the first failure.
  for (int exponent = -14; exponent <= 0; ++exponent) {
    for (int digits = 100; digits <= 999; ++digits) {
      const double ppm = digits * std::pow(10.0, exponent);
      report.Tests[0].Precise->UncertaintyHz = ppm * kHz / 1e6;
      const std::string json = cli::JsonReport(report);
      const std::size_t start = json.find(key) + key.size();
      // The number runs up to the next comma, which is there because uncertainty_ppm is not the
      // last member of its result.
      const std::string number = json.substr(start, json.find(',', start) - start);
      const std::string line = cli::TextTestLine(0, report.Tests[0]);
      // The 5 is the length of the searched piece. The rate's own " Hz" is followed by two spaces,
      // so the first match is the one after the uncertainty.
      const std::size_t open = line.find(" Hz (") + 5;
      const std::string text = line.substr(open, line.find(" ppm)") - open);
      ASSERT_EQ(ReadBack(number), ReadBack(text)) << number << " for the text's " << text;
      ASSERT_LE(SignificantDigits(number), 3u) << number << " for the text's " << text;
      // The library's layout serves as the model only where it needs at most three digits itself.
      // Where it writes more, the two ASSERTs above are the whole check.
      const std::string library = nlohmann::ordered_json(ReadBack(text)).dump();
      if (SignificantDigits(library) <= 3) {
        ASSERT_EQ(number, library);
      }
    }
  }
}

TEST_F(ReportTest, JsonStringsAreEscapedAndStayUtf8) {
  // A clock source's name comes from the kernel; a byte that is not UTF-8 becomes U+FFFD.
  cli::RunReport report = FixedReport();
  // The byte 0xff occurs nowhere in valid UTF-8, so it forces the replacement.
  report.Context.ClockSource = "a \"b\" \\c\ttab\nline \xff";
  const std::string json = cli::JsonReport(report);
  // The raw literal shows the backslashes as they stand in the document. The bytes EF BF BD, which
  // encode U+FFFD, need escapes and so sit in an ordinary literal joined to it.
  EXPECT_NE(json.find(R"("clock_source": "a \"b\" \\c\ttab\nline )"
                      "\xEF\xBF\xBD\","),
            std::string::npos)
      << json;
}

}  // namespace
