/*
 * Checks how a clock verdict is worded by the text, JSON and OpenMetrics reports. One trusted
 * verdict is built by hand, and the refused and the incomplete verdicts are copies of it with a
 * few fields changed, so the three differ just where a report should differ. The text report takes
 * a verdict directly, while the other two take a whole run report and are compared from where the
 * clock part begins. No clock is read here: the figures are fixed, which lets the expected output
 * be written out in full.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "cli/reports/JsonReport.h"
#include "cli/reports/OpenMetricsReport.h"
#include "cli/reports/TextReport.h"
#include "platform/NumberText.h"

namespace {

tscrate::ClockCheck Check(const char* key, bool passed, const char* detail) {
  return tscrate::ClockCheck{key, passed, detail};
}

// A guest whose clocks passed every check, as the library words them.
tscrate::ClockVerdict TrustedVerdict() {
  // The other two verdicts start from this one, so a change here reaches their expected texts as
  // well.
  tscrate::ClockVerdict verdict;
  verdict.Trusted = true;
  verdict.Complete = true;
  // The order counts: the reports are expected to list the checks as they stand here, and the
  // other verdicts keep the first two by cutting the list to that length.
  verdict.Checks = {
      Check("counter", true, "the processor declares an invariant time-stamp counter"),
      Check("kernel_clock", true,
            "the kernel's clock is kvm-clock, the counter scaled by the hypervisor's page, which "
            "declares the counter stable across CPUs"),
      Check("offsets", true,
            "1 pair(s) of CPUs compared: no counter is certainly more than 100 ns from "
            "another's"),
      Check("rate", true,
            "the rate measured against CLOCK_MONOTONIC, 2995200012 Hz, is +0.0 ppm from the "
            "kernel's 2995200000 Hz (bound 1000 ppm)"),
  };
  // The half shows how each report prints a fraction: 2995200011.5000 in the text, 2995200011.5 in
  // JSON and in the metrics. The 2995200012 Hz in the rate check's detail is part of a fixed
  // string and is not worked out from this field.
  verdict.RateHz = 2995200011.5;
  verdict.StartingRateSource = "pvclock";
  // A negative drift shows that the sign is kept. The metrics give it in seconds, so -12 ns is
  // expected there as -1.2e-08.
  verdict.LastDriftNanoseconds = -12;
  return verdict;
}

// Refused once the CPUs were compared: the clocks had started from a measurement and read
// clock_gettime since.
tscrate::ClockVerdict RefusedVerdict() {
  // Complete stays true from the copy: a refusal is a finished verdict, and the metrics are
  // expected to say trusted 0 beside complete 1.
  tscrate::ClockVerdict verdict = TrustedVerdict();
  verdict.Trusted = false;
  // Drops the passed offsets check together with the rate check, so that the failed offsets check
  // added next is the third and last. The rate check is then absent, as it is when the checks stop
  // at a failure.
  verdict.Checks.resize(2);
  verdict.Checks.push_back(Check(
      "offsets", false, "CPU 1's counter is 9000 to 9600 cycles from CPU 0's, beyond 100 ns"));
  // A rate of zero stands for no rate in use: the text says "none", JSON gives null and the
  // metrics leave the family out.
  verdict.RateHz = 0;
  verdict.StartingRateSource = "measured";
  // Deliberately not zero: the reports must leave the drift out of a refused verdict even when the
  // field holds a figure.
  verdict.LastDriftNanoseconds = 40;
  return verdict;
}

// Trusted so far, its second of rate not yet measured when the command stopped waiting.
tscrate::ClockVerdict IncompleteVerdict() {
  // Trusted, the rate and the drift are kept from the copy, so the reports still give both figures
  // while checks are outstanding.
  tscrate::ClockVerdict verdict = TrustedVerdict();
  verdict.Complete = false;
  // Leaves counter and kernel_clock. The text report names offsets and rate as not run yet, and
  // the metrics have no sample for them.
  verdict.Checks.resize(2);
  return verdict;
}

// The rest of the report keeps its defaults, without tests or sources, so the callers below look
// only at the clock part of the output.
cli::RunReport ReportWith(const tscrate::ClockVerdict& verdict) {
  cli::RunReport report;
  report.Clock = verdict;
  return report;
}

// The expected texts are written with a decimal point, so the separator is set before each test's
// body runs.
struct ClockReportTest : ::testing::Test {
  ClockReportTest() { platform::SetDecimalSeparator('.'); }
};

// Whole strings are compared, so the layout is tested with the words: details start at column 20
// and wrap before a line passes 78 characters. The longest line here has exactly 78, and
// "certainly" moves down because it would make 79.
TEST_F(ClockReportTest, TextGivesTheVerdictEachCheckTheRateAndTheDrift) {
  const std::pair<tscrate::ClockVerdict, std::string> rows[] = {
      {TrustedVerdict(),
       "Clock verdict:      trusted: the counter can stand in for the system clock\n"
       "  counter           passed: the processor declares an invariant time-stamp\n"
       "                    counter\n"
       "  kernel_clock      passed: the kernel's clock is kvm-clock, the counter\n"
       "                    scaled by the hypervisor's page, which declares the\n"
       "                    counter stable across CPUs\n"
       "  offsets           passed: 1 pair(s) of CPUs compared: no counter is\n"
       "                    certainly more than 100 ns from another's\n"
       "  rate              passed: the rate measured against CLOCK_MONOTONIC,\n"
       "                    2995200012 Hz, is +0.0 ppm from the kernel's 2995200000 Hz\n"
       "                    (bound 1000 ppm)\n"
       "Clocks' rate:       2995200011.5000 Hz (first rate from pvclock)\n"
       "Clocks' drift:      -12 ns from CLOCK_MONOTONIC at the last re-anchoring\n"},
      // No rate or drift: the clocks run with neither while they read clock_gettime.
      {RefusedVerdict(),
       "Clock verdict:      not trusted: the counter cannot stand in for the system\n"
       "                    clock, so the library's clocks read clock_gettime\n"
       "  counter           passed: the processor declares an invariant time-stamp\n"
       "                    counter\n"
       "  kernel_clock      passed: the kernel's clock is kvm-clock, the counter\n"
       "                    scaled by the hypervisor's page, which declares the\n"
       "                    counter stable across CPUs\n"
       "  offsets           failed: CPU 1's counter is 9000 to 9600 cycles from CPU\n"
       "                    0's, beyond 100 ns\n"
       "Clocks' rate:       none: the clocks read clock_gettime (first rate from\n"
       "                    measured)\n"},
      {IncompleteVerdict(),
       "Clock verdict:      trusted so far, not complete after 5 s\n"
       "  counter           passed: the processor declares an invariant time-stamp\n"
       "                    counter\n"
       "  kernel_clock      passed: the kernel's clock is kvm-clock, the counter\n"
       "                    scaled by the hypervisor's page, which declares the\n"
       "                    counter stable across CPUs\n"
       "  offsets           not run yet\n"
       "  rate              not run yet\n"
       "Clocks' rate:       2995200011.5000 Hz (first rate from pvclock)\n"
       "Clocks' drift:      -12 ns from CLOCK_MONOTONIC at the last re-anchoring\n"},
  };
  // Equality also proves what is left out. The refused verdict lacks the rate check but is
  // complete, so no "not run yet" line may appear for it, while the incomplete one must have two.
  for (const auto& [verdict, expected] : rows) {
    EXPECT_EQ(cli::TextClockVerdict(verdict), expected);
  }
}

TEST_F(ClockReportTest, JsonHoldsTheVerdictWithNullForWhatTheClocksDoNotUse) {
  // clang-format off
  const std::string expected = R"json(  "clock_verdict": {
    "trusted": true,
    "complete": true,
    "checks": [
      {
        "key": "counter",
        "passed": true,
        "detail": "the processor declares an invariant time-stamp counter"
      },
      {
        "key": "kernel_clock",
        "passed": true,
        "detail": "the kernel's clock is kvm-clock, the counter scaled by the hypervisor's page, which declares the counter stable across CPUs"
      },
      {
        "key": "offsets",
        "passed": true,
        "detail": "1 pair(s) of CPUs compared: no counter is certainly more than 100 ns from another's"
      },
      {
        "key": "rate",
        "passed": true,
        "detail": "the rate measured against CLOCK_MONOTONIC, 2995200012 Hz, is +0.0 ppm from the kernel's 2995200000 Hz (bound 1000 ppm)"
      }
    ],
    "rate_hz": 2995200011.5,
    "starting_rate_source": "pvclock",
    "last_drift_ns": -12
  }
}
)json";
  // clang-format on
  const std::string trusted = cli::JsonReport(ReportWith(TrustedVerdict()));
  // The search includes the two spaces of indentation, so that the rest of the report lines up
  // with the expected text. Comparing through to the end also requires the verdict to be the last
  // member of the object.
  const auto at = trusted.find("  \"clock_verdict\"");
  // Stops here when the key is absent, since substr throws when it starts at npos.
  ASSERT_NE(at, std::string::npos) << trusted;
  EXPECT_EQ(trusted.substr(at), expected);

  // Parsed instead of compared as text: the layout is settled above, and what matters now is which
  // values change.
  const nlohmann::json refused =
      nlohmann::json::parse(cli::JsonReport(ReportWith(RefusedVerdict())))["clock_verdict"];
  EXPECT_EQ(refused["trusted"], false);
  // A check that did not run has no entry, so the missing rate check leaves three.
  EXPECT_EQ(refused["checks"].size(), 3u);
  EXPECT_EQ(refused["checks"][2]["passed"], false);
  EXPECT_TRUE(refused["rate_hz"].is_null());
  EXPECT_EQ(refused["starting_rate_source"], "measured");
  // Null although the verdict carries a drift of 40 ns.
  EXPECT_TRUE(refused["last_drift_ns"].is_null());

  // An empty source must become null, not an empty string.
  tscrate::ClockVerdict unstarted = RefusedVerdict();
  unstarted.StartingRateSource.clear();
  EXPECT_TRUE(nlohmann::json::parse(
                  cli::JsonReport(ReportWith(unstarted)))["clock_verdict"]["starting_rate_source"]
                  .is_null());
}

TEST_F(ClockReportTest, MetricsGiveEachCheckAndTheRateAndDriftOnlyWhileTrusted) {
  const std::string expected =
      "# TYPE cpu_frequency_clock_trusted gauge\n"
      "# HELP cpu_frequency_clock_trusted 1 when the counter can stand in for the system clock, "
      "so that the library's clocks read it; 0 when they read clock_gettime.\n"
      "cpu_frequency_clock_trusted 1\n"
      "# TYPE cpu_frequency_clock_complete gauge\n"
      "# HELP cpu_frequency_clock_complete 1 when every check behind the clocks' verdict has "
      "run, else 0.\n"
      "cpu_frequency_clock_complete 1\n"
      "# TYPE cpu_frequency_clock_check gauge\n"
      "# HELP cpu_frequency_clock_check 1 when the check passed, 0 when it failed; a check not "
      "run has no sample.\n"
      "cpu_frequency_clock_check{check=\"counter\"} 1\n"
      "cpu_frequency_clock_check{check=\"kernel_clock\"} 1\n"
      "cpu_frequency_clock_check{check=\"offsets\"} 1\n"
      "cpu_frequency_clock_check{check=\"rate\"} 1\n"
      "# TYPE cpu_frequency_clock_rate_hertz gauge\n"
      "# UNIT cpu_frequency_clock_rate_hertz hertz\n"
      "# HELP cpu_frequency_clock_rate_hertz The counter's rate the library's clocks use, in "
      "cycles per second of CLOCK_MONOTONIC.\n"
      "cpu_frequency_clock_rate_hertz 2995200011.5\n"
      "# TYPE cpu_frequency_clock_drift_seconds gauge\n"
      "# UNIT cpu_frequency_clock_drift_seconds seconds\n"
      "# HELP cpu_frequency_clock_drift_seconds The library's clocks minus CLOCK_MONOTONIC at "
      "their last re-anchoring.\n"
      "cpu_frequency_clock_drift_seconds -1.2e-08\n"
      "# TYPE cpu_frequency_clock_info gauge\n"
      "# HELP cpu_frequency_clock_info Where the library's clocks took their first figure of the "
      "counter's rate.\n"
      "cpu_frequency_clock_info{starting_rate_source=\"pvclock\"} 1\n"
      "# EOF\n";
  const std::string trusted = cli::OpenMetricsReport(ReportWith(TrustedVerdict()));
  // Everything from the first clock family to the end is compared, which fixes the order of the
  // families and the closing EOF line.
  const auto at = trusted.find("# TYPE cpu_frequency_clock_trusted");
  ASSERT_NE(at, std::string::npos) << trusted;
  EXPECT_EQ(trusted.substr(at), expected);

  // Present holds whole sample lines with their values and line ends. Absent holds bare names or
  // labels, so a leftover TYPE, UNIT or HELP line of a family fails the test just as a sample
  // would.
  struct Row {
    tscrate::ClockVerdict Verdict;
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
  };
  // The two rows separate a failed check from one not run: the refused verdict has an offsets
  // sample of 0, the incomplete one has no offsets sample at all.
  const Row rows[] = {
      {RefusedVerdict(),
       {"cpu_frequency_clock_trusted 0\n", "cpu_frequency_clock_complete 1\n",
        "cpu_frequency_clock_check{check=\"offsets\"} 0\n",
        "cpu_frequency_clock_info{starting_rate_source=\"measured\"} 1\n"},
       {"check=\"rate\"", "cpu_frequency_clock_rate_hertz", "cpu_frequency_clock_drift_seconds"}},
      {IncompleteVerdict(),
       {"cpu_frequency_clock_trusted 1\n", "cpu_frequency_clock_complete 0\n",
        "cpu_frequency_clock_rate_hertz 2995200011.5\n"},
       {"check=\"offsets\"", "check=\"rate\""}},
  };
  for (const Row& row : rows) {
    const std::string text = cli::OpenMetricsReport(ReportWith(row.Verdict));
    for (const std::string& line : row.Present) {
      EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    for (const std::string& piece : row.Absent) {
      EXPECT_EQ(text.find(piece), std::string::npos) << piece << text;
    }
  }
}

}  // namespace
