/*
 * Writes a run's events to a stream as the matching text from TextReport.h. The options are
 * copied, but the stream is held by reference and must outlive the reporter.
 */
#include "cli/reports/TextReporter.h"

#include <ostream>

#include "cli/base/CheckWritten.h"
#include "cli/reports/TextReport.h"

namespace cli {

namespace {

class Text final : public Reporter {
 public:
  Text(const Options& options, std::ostream& out) : options_(options), out_(out) {}

  bool WantsSources() const override { return options_.Sources; }

  void Context(const tscrate::ClockContext& context) override {
    // The series heading goes out with the context, ahead of the first test's line.
    out_ << TextContext(context) << '\n' << TextSeriesHeading(options_);
    CheckWritten(out_);
  }

  void TestFinished(int index, const TestOutcome& outcome) override {
    out_ << TextTestLine(index, outcome);
    CheckWritten(out_);
  }

  void Summary(const std::vector<TestOutcome>& tests,
               const std::optional<timebase::SeriesSummary>& summary) override {
    // Without a summary the failures text stands alone.
    out_ << (summary ? TextSummary(*summary, ResultCount(tests)) : "") << TextFailures(tests);
    CheckWritten(out_);
  }

  // From here on the pieces leave the checking to End; a stream that failed keeps its error state
  // until cleared, so the loss still shows there.
  void CoreClock(const tscrate::CoreClock& estimate) override { out_ << TextCoreClock(estimate); }
  void Sources(const SourcesFindings& findings) override { out_ << TextSources(findings); }
  void AllCpus(const AllCpusFindings& findings) override {
    out_ << TextAllCpus(findings, options_.Seconds);
  }
  void ClockVerdict(const tscrate::ClockVerdict& verdict) override {
    out_ << TextClockVerdict(verdict);
  }

  void End() override { CheckWritten(out_); }

 private:
  const Options options_;
  std::ostream& out_;
};

}  // namespace

std::unique_ptr<Reporter> TextReporter(const Options& options, std::ostream& out) {
  return std::make_unique<Text>(options, out);
}

}  // namespace cli
