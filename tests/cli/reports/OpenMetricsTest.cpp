/*
 * Checks the OpenMetrics report against one fixed run whose complete output is written out. The
 * other report tests change a copy of that run, by failing a test or removing the sources, and
 * check which families disappear. Label escaping is tested separately, straight on the function
 * that does it.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/reports/OpenMetricsReport.h"

namespace {

// The figures are chosen so that the derived samples can be worked out by hand, and they must
// agree with the text expected below.
cli::RunReport FixedReport() {
  cli::RunReport report;
  report.Context.ClockSource = "kvm-clock";
  report.Context.ClockFollowsCounter = true;
  report.Context.InvariantCounter = true;
  report.Context.Hypervisor = true;
  tscrate::Rate precise;
  precise.Hz = 2000000010;
  precise.UncertaintyHz = 4;
  // Two results, because the deviation family is left out when there is just one.
  report.Tests = {{2000000010, precise}, {2000000010, precise}};
  // No spread between the tests, so their own 4 Hz is the larger figure and is expected as the
  // uncertainty.
  report.Summary = timebase::SeriesSummary{2000000010, 0, 0};
  cli::SourcesFindings findings;
  cli::RateSource pvclock;
  pvclock.Key = "pvclock";
  pvclock.Available = true;
  pvclock.Hz = 2000000000;
  // The source lies 10 Hz below the measured rate, more than its resolution plus the uncertainty,
  // 0.5 + 4 = 4.5 Hz, so its agreement is 0. Its deviation is -10 / 2000000010, which is
  // -4.999999975e-09.
  pvclock.ResolutionHz = 0.5;
  cli::RateSource missing;
  // An unavailable source gets no sample: perf_page does not occur in the expected text.
  missing.Key = "perf_page";
  missing.Unavailable = "perf events not permitted";
  findings.Sources = {pvclock, missing};
  findings.MeasuredHz = 2000000010;
  findings.MeasurementUncertaintyHz = 4;
  findings.TrueSeconds.Synchronized = true;
  // Reported as a ratio: 10 ppm becomes 1e-05.
  findings.TrueSeconds.CorrectionPpm = 10;
  findings.TrueSeconds.TrueRateHz = 1999980010.0L;
  report.Sources = findings;
  return report;
}

TEST(OpenMetricsTest, FixedReportGivesEveryFamilyWithUnitsAndEndsWithEof) {
  const std::string text = cli::OpenMetricsReport(FixedReport());
  const std::string expected =
      "# TYPE cpu_frequency_machine_info gauge\n"
      "# HELP cpu_frequency_machine_info The clock the counter was measured against and what "
      "the processor declares.\n"
      "cpu_frequency_machine_info{clock_source=\"kvm-clock\",hypervisor=\"true\","
      "invariant_counter=\"true\",method=\"precise\"} 1\n"
      "# TYPE cpu_frequency_tsc_hertz gauge\n"
      "# UNIT cpu_frequency_tsc_hertz hertz\n"
      "# HELP cpu_frequency_tsc_hertz The time-stamp counter's rate: the mean of the tests, in "
      "cycles per second of " +
      std::string(tscrate::ReferenceClock()) +  // CLOCK_MONOTONIC_RAW; Windows' counter there
      ".\n"
      "cpu_frequency_tsc_hertz 2000000010\n"
      "# TYPE cpu_frequency_tsc_uncertainty_hertz gauge\n"
      "# UNIT cpu_frequency_tsc_uncertainty_hertz hertz\n"
      "# HELP cpu_frequency_tsc_uncertainty_hertz The measurement's uncertainty: the larger of "
      "the tests' spread and their own uncertainty.\n"
      "cpu_frequency_tsc_uncertainty_hertz 4\n"
      "# TYPE cpu_frequency_tsc_deviation_hertz gauge\n"
      "# UNIT cpu_frequency_tsc_deviation_hertz hertz\n"
      "# HELP cpu_frequency_tsc_deviation_hertz The population standard deviation of the "
      "tests.\n"
      "cpu_frequency_tsc_deviation_hertz 0\n"
      "# TYPE cpu_frequency_source_hertz gauge\n"
      "# UNIT cpu_frequency_source_hertz hertz\n"
      "# HELP cpu_frequency_source_hertz The counter's rate as each source of the machine "
      "gives it.\n"
      "cpu_frequency_source_hertz{source=\"pvclock\"} 2e+09\n"
      "# TYPE cpu_frequency_source_deviation_ratio gauge\n"
      "# UNIT cpu_frequency_source_deviation_ratio ratio\n"
      "# HELP cpu_frequency_source_deviation_ratio How far each source lies from the measured "
      "rate, as a fraction of it.\n"
      "cpu_frequency_source_deviation_ratio{source=\"pvclock\"} -4.999999975e-09\n"
      "# TYPE cpu_frequency_source_agreement gauge\n"
      "# HELP cpu_frequency_source_agreement 1 when the source lies within its resolution plus "
      "the measurement's uncertainty of the measured rate, else 0.\n"
      "cpu_frequency_source_agreement{source=\"pvclock\"} 0\n"
      "# TYPE cpu_frequency_clock_synchronized gauge\n"
      "# HELP cpu_frequency_clock_synchronized 1 when NTP or PTP synchronizes the system clock, "
      "else 0.\n"
      "cpu_frequency_clock_synchronized 1\n"
      "# TYPE cpu_frequency_clock_correction_ratio gauge\n"
      "# UNIT cpu_frequency_clock_correction_ratio ratio\n"
      "# HELP cpu_frequency_clock_correction_ratio The kernel's frequency correction of the "
      "system clock over the raw clock.\n"
      "cpu_frequency_clock_correction_ratio 1e-05\n"
      "# TYPE cpu_frequency_true_tsc_hertz gauge\n"
      "# UNIT cpu_frequency_true_tsc_hertz hertz\n"
      "# HELP cpu_frequency_true_tsc_hertz The counter's rate in true seconds; only while the "
      "clock is synchronized.\n"
      "cpu_frequency_true_tsc_hertz 1999980010\n"
      "# EOF\n";
  EXPECT_EQ(text, expected);
}

TEST(OpenMetricsTest, ASingleResultLeavesTheDeviationOutAndNothingElse) {
  cli::RunReport report = FixedReport();
  // Setting the error is enough to make the test count as failed, though its frequency is still
  // filled in. The summary is left alone, so the deviation must go because of the number of
  // results and not because of a changed figure.
  report.Tests[1].Error = "The clock CLOCK_MONOTONIC_RAW cannot be read";
  std::string expected = cli::OpenMetricsReport(FixedReport());
  const auto from = expected.find("# TYPE cpu_frequency_tsc_deviation_hertz");
  // Starts one character on, or the search would find the same TYPE line again. The text between
  // the two is the whole family: its TYPE, UNIT and HELP lines and its sample.
  const auto to = expected.find("# TYPE", from + 1);
  ASSERT_NE(from, std::string::npos);
  expected.erase(from, to - from);
  EXPECT_EQ(cli::OpenMetricsReport(report), expected);
}

TEST(OpenMetricsTest, WithoutSourcesOnlyTheMeasurementAndNoEmptyFamilies) {
  cli::RunReport report = FixedReport();
  report.Sources.reset();
  const std::string text = cli::OpenMetricsReport(report);
  // The common prefix covers the hertz, deviation and agreement families at once, with their
  // descriptive lines, so an empty family would be noticed.
  EXPECT_EQ(text.find("cpu_frequency_source"), std::string::npos);
  EXPECT_EQ(text.find("cpu_frequency_true_tsc_hertz"), std::string::npos);
  EXPECT_NE(text.find("cpu_frequency_tsc_hertz 2000000010\n"), std::string::npos);
  // Six is the length of the closing line with its line end. It must still come last when families
  // are missing.
  EXPECT_EQ(text.substr(text.size() - 6), "# EOF\n");
}

TEST(OpenMetricsTest, LabelValuesAreEscaped) {
  // The right-hand strings are escaped once more for C++: a quote gains one backslash in the
  // output, a backslash is doubled, and a line feed becomes a backslash and the letter n, which
  // keeps a sample on one line.
  const std::pair<const char*, const char*> rows[] = {
      {"kvm-clock", "kvm-clock"},
      {"a\"b", "a\\\"b"},
      {"back\\slash", "back\\\\slash"},
      {"two\nlines", "two\\nlines"},
  };
  for (const auto& [raw, escaped] : rows) {
    EXPECT_EQ(cli::OpenMetricsLabel(raw), escaped);
  }
}

}  // namespace
