/*
 * Runs the watch's non-interactive reports on one prepared interval and compares the text they
 * write. The fixture builds a plan, an interval and statistics that already hold that interval;
 * the tests hand these to a report through Begin, Interval and, where a summary is wanted, End.
 * CSV, JSON lines and the printed table write to a string stream, while the metrics report writes
 * a file that is read back. The three CPUs cover a full set of figures, none at all, and a clock
 * without busy figures, so each format shows how it treats what is absent. The last test covers
 * the UTC time text used in the records.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "WatchFixture.h"
#include "cli/watch/WallTime.h"
#include "cli/watch/WatchReport.h"

namespace {

using namespace watchtest;

// A counted CPU of the efficiency cores, an idle one, and one of the kernel's figure.
struct Fixture {
  // CPU numbers and slots differ here: slots 0, 1 and 2 hold CPUs 0, 3 and 5. Interval.Cpus and
  // GroupOfCpu go by slot, so the readings below must keep this order.
  cli::WatchPlan Plan = PlanOf({0, 3, 5}, {{"performance", "performance cores", {0}},
                                           {"efficiency", "efficiency cores", {3, 5}}});
  cli::WatchInterval Interval;
  // Built from Plan, so it must stay declared after it: members are initialized in the order of
  // declaration.
  cli::WatchStatistics Statistics{Plan};

  Fixture() {
    CoreClockReading kernel = InState(5, CoreClockSource::KernelLast, CoreClockState::Clock);
    kernel.Reported = tscrate::ClockFigure{2.8e9, 1000};
    const std::vector<CoreClockReading> readings = {
        Counted(0, 1.5e9, 4.5e9, 1.0 / 3),
        InState(3, CoreClockSource::MsrPmu, CoreClockState::Idle), kernel};
    for (std::size_t slot = 0; slot < readings.size(); ++slot) {
      Interval.Cpus.push_back(cli::FiguresOf(readings[slot], std::nullopt));
      // The reading knows nothing of groups, so the group is filled in from the plan. Without it
      // the core_type expected for CPUs 3 and 5 would not follow from the plan.
      Interval.Cpus.back().Group = Plan.GroupOfCpu[slot];
    }
    // These milliseconds are 2025-12-18T07:40:01.250Z, the time the tests below expect. The
    // quarter second shows whether milliseconds survive.
    Interval.Wall = std::chrono::system_clock::time_point(std::chrono::milliseconds(1766043601250));
    Interval.Seconds = 2.5;
    Interval.Index = 5;
    // Added once, whatever Index says: a summary of this fixture counts 1 interval, not 6.
    Statistics.Add(Interval);
  }

  // The report must have been created on this same out, since the text is taken from there. End is
  // not called, so no summary is included.
  std::string Records(cli::WatchReport& report, std::ostringstream& out) {
    report.Begin(Plan);
    report.Interval(Interval, Statistics);
    return out.str();
  }
};

TEST(CsvRecords, AHeaderThenARowPerCpuInHzWithItsSourceAndState) {
  Fixture fixture;
  std::ostringstream out;
  std::ostringstream errors;
  const auto report = cli::CreateCsvRecords(out, errors);
  // An absent figure is an empty field, not a zero, so every row keeps 13 columns: the idle CPU
  // leaves six empty, the kernel's figure only the four busy ones. A share of 1/3 is written as
  // 0.3333.
  EXPECT_EQ(fixture.Records(*report, out),
            "time,seconds,cpu,core_type,source,state,clock_hz,clock_uncertainty_hz,busy_hz,"
            "busy_uncertainty_hz,busy_share,busy_share_uncertainty,interval_seconds\n"
            "2025-12-18T07:40:01.250Z,2.500,0,performance,msr_pmu,clock,1500000000.00,1000.00,"
            "4500000000.00,2000.00,0.3333,0.0010,1.000000\n"
            "2025-12-18T07:40:01.250Z,2.500,3,efficiency,msr_pmu,idle,,,,,,,0.000000\n"
            "2025-12-18T07:40:01.250Z,2.500,5,efficiency,kernel_last,clock,2800000000.00,"
            "1000.00,,,,,0.000000\n");
  EXPECT_EQ(errors.str(), "");
}

// Read back as a reader of the log would: one object a line, the figures a CPU lacks left out.
TEST(JsonLines, AnObjectPerCpuThatReadsBack) {
  Fixture fixture;
  std::ostringstream out;
  std::ostringstream errors;
  const auto report = cli::CreateJsonLines(out, errors);
  std::istringstream lines(fixture.Records(*report, out));
  std::vector<nlohmann::json> records;
  // A line that is not a complete JSON value makes parse throw, which fails the test. This is what
  // holds the output to one object a line.
  for (std::string line; std::getline(lines, line);) {
    records.push_back(nlohmann::json::parse(line));
  }
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]["time"], "2025-12-18T07:40:01.250Z");
  EXPECT_EQ(records[0]["seconds"], 2.5);
  EXPECT_EQ(records[0]["core_type"], "performance");
  EXPECT_EQ(records[0]["source"], "msr_pmu");
  EXPECT_EQ(records[0]["clock_hz"], 1.5e9);
  EXPECT_EQ(records[0]["busy_hz"], 4.5e9);
  EXPECT_EQ(records[0]["busy_share"], 0.3333);
  EXPECT_EQ(records[1]["state"], "idle");
  // Asked with contains because operator[] on a non-const object would insert the missing key as
  // null.
  EXPECT_FALSE(records[1].contains("clock_hz"));
  EXPECT_FALSE(records[1].contains("busy_share"));
  EXPECT_EQ(records[2]["source"], "kernel_last");
  EXPECT_EQ(records[2]["clock_hz"], 2.8e9);
  EXPECT_FALSE(records[2].contains("busy_hz"));
}

// Each figure is rounded where the watch takes it (a clock to hundredths of a Hz, an uncertainty
// to three significant digits), and a record writes those digits and no binary noise: the
// active estimate's raw figures, as a real one gave them.
TEST(JsonLines, FiguresInTheDigitsTheyAreRoundedTo) {
  cli::WatchPlan plan = PlanOf({0});
  CoreClockReading reading = Counted(0, 3355514937.4312854, 2.0e9, 0.123456);
  reading.Effective->UncertaintyHz = 6058530.441069603;
  reading.Share->Uncertainty = 0.000649;
  cli::WatchInterval interval;
  interval.Cpus.push_back(cli::FiguresOf(reading, std::nullopt));
  interval.Seconds = 1.000067175;
  cli::WatchStatistics statistics{plan};
  statistics.Add(interval);
  std::ostringstream out;
  std::ostringstream errors;
  const auto report = cli::CreateJsonLines(out, errors);
  report->Begin(plan);
  report->Interval(interval, statistics);
  const std::string line = out.str();
  // The key before and the comma after pin the whole number: 3355514937.4312854 would not match
  // "3355514937.43,". The share 0.123456 becomes 0.1235, and the 67 microseconds in seconds are
  // dropped.
  for (const char* expected :
       {"\"seconds\":1.0,", "\"clock_hz\":3355514937.43,", "\"clock_uncertainty_hz\":6060000.0,",
        "\"busy_share\":0.1235,", "\"busy_share_uncertainty\":0.000649,"}) {
    EXPECT_NE(line.find(expected), std::string::npos) << expected << " in " << line;
  }
}

// The summary goes beside the records, to errors, so that the log stays one kind of line.
TEST(Records, NoticesAndTheSummaryGoToErrors) {
  Fixture fixture;
  std::ostringstream out;
  std::ostringstream errors;
  const auto report = cli::CreateJsonLines(out, errors);
  fixture.Records(*report, out);
  // Copied before the notice and the end, so that the comparison below shows neither added to the
  // log.
  const std::string records = out.str();
  report->Notice("APERF/MPERF refused");
  report->End(fixture.Statistics);
  EXPECT_EQ(out.str(), records);
  // CPU 3 was idle and has no figure, so the efficiency group's minimum, mean and maximum all come
  // from CPU 5's 2800 MHz rather than being pulled towards zero.
  EXPECT_EQ(errors.str(),
            "cpu-frequency-cli: APERF/MPERF refused\n"
            "Summary of 1 interval, core clock in MHz:\n"
            "                                   min      mean       max\n"
            "performance cores               1500.0    1500.0    1500.0\n"
            "  CPU 0                         1500.0    1500.0    1500.0\n"
            "efficiency cores                2800.0    2800.0    2800.0\n"
            "  CPU 3                      no figure\n"
            "  CPU 5                         2800.0    2800.0    2800.0\n");
}

TEST(MetricsFile, RewritesTheFileWholeEveryIntervalWithGaugesPerCpu) {
  Fixture fixture;
  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) / "watch-metrics.prom";
  std::ostringstream errors;
  const auto report = cli::CreateMetricsFile(path.string(), errors);
  report->Begin(fixture.Plan);
  // Opens the file afresh on each call, so it sees what is on disk after that interval.
  const auto read = [&] {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  report->Interval(fixture.Interval, fixture.Statistics);
  const std::string first = read();
  // The same interval again must give the same bytes; appending would double the text.
  report->Interval(fixture.Interval, fixture.Statistics);
  EXPECT_EQ(read(), first);  // replaced, not appended to
  // Removed before the remaining checks, which need only the copy in first.
  std::filesystem::remove(path);

  EXPECT_NE(first.find("# TYPE cpu_frequency_core_clock_hertz gauge\n"
                       "# UNIT cpu_frequency_core_clock_hertz hertz\n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("cpu_frequency_core_clock_hertz{cpu=\"0\",core_type=\"performance\","
                       "source=\"msr_pmu\"} 1.5e+09\n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("cpu_frequency_core_clock_hertz{cpu=\"5\",core_type=\"efficiency\","
                       "source=\"kernel_last\"} 2.8e+09\n"),
            std::string::npos)
      << first;
  EXPECT_EQ(first.find("cpu=\"3\""), std::string::npos) << first;  // idle: no figure
  EXPECT_NE(first.find("cpu_frequency_core_busy_ratio{cpu=\"0\""), std::string::npos) << first;
  // "# EOF" and its newline are six bytes. OpenMetrics requires this marker last, so nothing may
  // be written after it.
  EXPECT_EQ(first.substr(first.size() - 6), "# EOF\n");
}

// Text that is not a terminal: the table printed whole every interval, one after the other, in
// ASCII, and the summary after the last; never the live table, which draws on a terminal.
TEST(PrintedTable, EachIntervalsTableInTurnThenTheSummary) {
  Fixture fixture;
  std::ostringstream out;
  std::ostringstream errors;
  // A string stream is no terminal, so the live table declines with a null pointer and the printed
  // one is used instead.
  EXPECT_EQ(cli::CreateLiveTable(out, errors), nullptr);
  const auto report = cli::CreatePrintedTable(out, errors);
  fixture.Plan.GroupBasis = "cpu_capacity";
  report->Begin(fixture.Plan);
  fixture.Interval.Index = 0;
  report->Interval(fixture.Interval, fixture.Statistics);
  fixture.Interval.Index = 1;
  // The constructor already added the first interval; this makes the two that the summary counts.
  // Index starts at 0 but is shown from 1.
  fixture.Statistics.Add(fixture.Interval);
  report->Interval(fixture.Interval, fixture.Statistics);
  report->End(fixture.Statistics);
  const std::string text = out.str();
  const std::size_t first = text.find("Core clocks every 1.0 s, interval 1, 07:40:01 UTC");
  const std::size_t second = text.find("\n\nCore clocks every 1.0 s, interval 2, 07:40:01 UTC");
  const std::size_t summary = text.find("\n\nSummary of 2 intervals");
  // These must stop the test on failure: npos is the largest size_t, so a missing part could still
  // pass the order checks below.
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  ASSERT_NE(summary, std::string::npos) << text;
  EXPECT_LT(first, second);
  EXPECT_LT(second, summary);
  EXPECT_NE(text.find("kinds of core told apart by cpu_capacity\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  CPU 3               idle"), std::string::npos) << text;
  // The block characters U+2581 to U+2588 all begin with the byte E2 in UTF-8, so its absence
  // rules them out.
  EXPECT_EQ(text.find("\xE2"), std::string::npos) << text;  // no block characters
  EXPECT_EQ(errors.str(), "");
}

TEST(Rfc3339Time, InUtcToTheMillisecond) {
  using std::chrono::milliseconds;
  // Times before 1970 must round down, not towards zero: -1 ms belongs to the last second of 1969,
  // with 999 ms. The year 2000 is a leap year, being divisible by 400.
  const std::pair<long long, const char*> rows[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1766043601250, "2025-12-18T07:40:01.250Z"},
      {951782400999, "2000-02-29T00:00:00.999Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {-86400001, "1969-12-30T23:59:59.999Z"},
      {4107542400000, "2100-03-01T00:00:00.000Z"},  // 2100 is no leap year
  };
  for (const auto& [millis, text] : rows) {
    const std::chrono::system_clock::time_point time{milliseconds(millis)};
    EXPECT_EQ(cli::Rfc3339Time(time), text);
    // Characters 11 to 18 of the full text are HH:MM:SS, so both functions must agree on the
    // second, also before 1970.
    EXPECT_EQ(cli::TimeOfDay(time), std::string(text).substr(11, 8));
  }
}

}  // namespace
