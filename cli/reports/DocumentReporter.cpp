/*
 * Holds a run's events in one RunReport and writes nothing until End, when the chosen writer turns
 * the whole record into text in one go. A run that stops before End leaves nothing from this
 * reporter in the stream.
 */
#include "cli/reports/DocumentReporter.h"

#include <ostream>

#include "cli/base/CheckWritten.h"

namespace cli {

namespace {

class Document final : public Reporter {
 public:
  // out is kept by reference, so the stream must outlive the reporter; the options go into the
  // record, where the writer reads them as Settings.
  Document(const Options& options, std::ostream& out, DocumentWriter write)
      : out_(out), write_(write) {
    report_.Settings = options;
  }

  bool WantsSources() const override { return true; }

  void Context(const tscrate::ClockContext& context) override { report_.Context = context; }
  // Nothing is kept here because Summary delivers the full list of outcomes.
  void TestFinished(int, const TestOutcome&) override {}
  void Summary(const std::vector<TestOutcome>& tests,
               const std::optional<timebase::SeriesSummary>& summary) override {
    report_.Tests = tests;
    report_.Summary = summary;
  }
  void CoreClock(const tscrate::CoreClock& estimate) override { report_.CoreClock = estimate; }
  void Sources(const SourcesFindings& findings) override { report_.Sources = findings; }
  void AllCpus(const AllCpusFindings& findings) override { report_.AllCpus = findings; }
  void ClockVerdict(const tscrate::ClockVerdict& verdict) override { report_.Clock = verdict; }

  void End() override {
    out_ << write_(report_);
    CheckWritten(out_);
  }

 private:
  std::ostream& out_;
  DocumentWriter write_;
  RunReport report_;
};

}  // namespace

std::unique_ptr<Reporter> DocumentReporter(const Options& options, std::ostream& out,
                                           DocumentWriter write) {
  return std::make_unique<Document>(options, out, write);
}

}  // namespace cli
