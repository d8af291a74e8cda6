/*
 * The test here feeds one made-up run to a reporter of each output format, event by event, and
 * compares what reaches the stream with the same report rendered in one go. The run is told in two
 * halves so that the stream can be examined between them: text must already be there, while JSON
 * and OpenMetrics must have written nothing. Because the expected output comes from the report
 * functions themselves, the test covers the order and completeness of the output and not its
 * wording.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/reports/JsonReport.h"
#include "cli/reports/OpenMetricsReport.h"
#include "cli/reports/Reporter.h"
#include "cli/reports/TextReport.h"
#include "platform/NumberText.h"

namespace {

using cli::OutputFormat;
using cli::TestOutcome;

// A run that found everything it can: two tests, one failed, and every finding beyond them.
cli::RunReport EveryFinding(OutputFormat format) {
  // Every optional part has to be filled in, because TellTheRest and WholeText dereference them
  // without a check.
  cli::RunReport report;
  report.Settings.Format = format;
  report.Settings.Tests = 2;
  report.Settings.Seconds = 0.5L;
  report.Context.ClockSource = "hpet";
  report.Context.InvariantCounter = true;
  tscrate::Rate precise;
  precise.Hz = 2000000010;
  precise.UncertaintyHz = 4;
  report.Tests = {TestOutcome{2000000010, precise}, TestOutcome{0, std::nullopt, "disturbed"}};
  // Only the first test gave a result, so the mean is its rate and the deviation is 0.
  report.Summary = timebase::SeriesSummary{2000000010, 0, 0};
  report.CoreClock = tscrate::CoreClock{.MedianHz = 3000000000,
                                        .LowerQuartileHz = 2900000000,
                                        .UpperQuartileHz = 3100000000,
                                        .Repeats = 31};
  cli::SourcesFindings sources;
  sources.MeasuredHz = 2000000010;
  sources.MeasurementUncertaintyHz = 4;
  // The reason stands in place of a figure, so this run also covers a source that could not be
  // compared.
  sources.TrueSeconds.Unavailable = "the system clock is not synchronized";
  report.Sources = sources;
  cli::AllCpusFindings cpus;
  cpus.Rates = {cli::CpuRate{0, precise, "", false}};
  cpus.FirstCpu = 0;
  report.AllCpus = cpus;
  tscrate::ClockVerdict verdict;
  verdict.Complete = true;
  report.Clock = verdict;
  return report;
}

// The events of the series, then those of what builds on it and the end.
void TellTheSeries(cli::Reporter& reporter, const cli::RunReport& report) {
  // The events come in the order of a real run, with the tests numbered from 0. The summary
  // follows the last test and receives all the tests, the failed one included.
  reporter.Context(report.Context);
  for (std::size_t i = 0; i < report.Tests.size(); ++i) {
    reporter.TestFinished(static_cast<int>(i), report.Tests[i]);
  }
  reporter.Summary(report.Tests, report.Summary);
}
void TellTheRest(cli::Reporter& reporter, const cli::RunReport& report) {
  // End must be the last call: the test expects the complete output once it has returned.
  reporter.CoreClock(*report.CoreClock);
  reporter.Sources(*report.Sources);
  reporter.AllCpus(*report.AllCpus);
  reporter.ClockVerdict(*report.Clock);
  reporter.End();
}

// The terminal's text of a whole run, its pieces in the order the run finds them.
std::string WholeText(const cli::RunReport& r) {
  // The order of the pieces has to follow the order of the events in TellTheSeries and
  // TellTheRest. The 1 given to TextSummary is the number of tests that succeeded, not the two
  // that ran.
  return cli::TextContext(r.Context) + "\n" + cli::TextSeriesHeading(r.Settings) +
         cli::TextTestLine(0, r.Tests[0]) + cli::TextTestLine(1, r.Tests[1]) +
         cli::TextSummary(*r.Summary, 1) + cli::TextFailures(r.Tests) +
         cli::TextCoreClock(*r.CoreClock) + cli::TextSources(*r.Sources) +
         cli::TextAllCpus(*r.AllCpus, r.Settings.Seconds) + cli::TextClockVerdict(*r.Clock);
}

TEST(ReporterTest, TextPrintsAsTheEventsComeAndTheDocumentsHoldThemAllAtTheEnd) {
  platform::SetDecimalSeparator('.');
  // Each row pairs a format with the function that renders a whole report in it, so a new format
  // needs only a row here.
  const struct {
    OutputFormat Format;
    std::string (*Whole)(const cli::RunReport&);
    bool PrintsAsItGoes;
  } rows[] = {
      {OutputFormat::Text, WholeText, true},
      {OutputFormat::Json, cli::JsonReport, false},
      {OutputFormat::OpenMetrics, cli::OpenMetricsReport, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.Format));
    const cli::RunReport report = EveryFinding(row.Format);
    std::ostringstream out;
    const auto reporter = cli::CreateReporter(report.Settings, out);
    TellTheSeries(*reporter, report);
    if (row.PrintsAsItGoes) {
      // The failed test is the last one told, so finding its line shows that the text has kept up
      // with the tests before the remaining findings arrive.
      EXPECT_NE(out.str().find("Test 2 failed: disturbed\n"), std::string::npos) << out.str();
    } else {
      EXPECT_EQ(out.str(), "");
    }
    TellTheRest(*reporter, report);
    // Full equality also rules out a piece printed twice, once as its event came and again at the
    // end.
    EXPECT_EQ(out.str(), row.Whole(report));
  }
}

}  // namespace
