/*
 * Wraps another reporter so that a run's findings also become a picture. Each call is passed on to
 * the wrapped report, and what the layout needs is copied into run_ on the way. End then lays out
 * run_ and paints it, so whatever arrives after End is missing from the picture.
 */
#include "cli/plot/PlotReporter.h"

#include <utility>

#include "cli/plot/PlotDrawing.h"
#include "cli/plot/PlotLayout.h"
#include "platform/Errors.h"

namespace cli {

namespace {

class Plot final : public Reporter {
 public:
  // Takes over the report but only refers to picture, which must outlive this object.
  Plot(std::unique_ptr<Reporter> report, const Options& options, std::string& picture)
      : report_(std::move(report)), picture_(picture) {
    run_.Report.Settings = options;
  }

  bool WantsSources() const override { return report_->WantsSources(); }

  void Context(const tscrate::ClockContext& context) override {
    run_.Report.Context = context;
    report_->Context(context);
  }
  // Nothing is kept here, since Summary hands over all the tests at once.
  void TestFinished(int index, const TestOutcome& outcome) override {
    report_->TestFinished(index, outcome);
  }
  void Summary(const std::vector<TestOutcome>& tests,
               const std::optional<timebase::SeriesSummary>& summary) override {
    run_.Report.Tests = tests;
    run_.Report.Summary = summary;
    report_->Summary(tests, summary);
  }
  void CoreClock(const tscrate::CoreClock& estimate) override { report_->CoreClock(estimate); }
  void Sources(const SourcesFindings& findings) override { report_->Sources(findings); }
  void AllCpus(const AllCpusFindings& findings) override {
    run_.Report.AllCpus = findings;
    report_->AllCpus(findings);
  }
  void ClockDrift(const std::vector<ClockDriftSample>& samples) override {
    run_.Drift = samples;
    report_->ClockDrift(samples);
  }
  void ClockVerdict(const tscrate::ClockVerdict& verdict) override {
    run_.Report.Clock = verdict;
    report_->ClockVerdict(verdict);
  }

  // The wrapped report ends first, so it is complete even when the drawing fails and this throws.
  void End() override {
    report_->End();
    if (const auto failure = DrawPlot(LayOutPlot(run_), run_.Report.Settings.Plot, picture_)) {
      throw platform::Error(*failure);
    }
  }

 private:
  std::unique_ptr<Reporter> report_;
  std::string& picture_;
  PlotRun run_;
};

}  // namespace

std::unique_ptr<Reporter> PlotReporter(std::unique_ptr<Reporter> report, const Options& options,
                                       std::string& picture) {
  return std::make_unique<Plot>(std::move(report), options, picture);
}

}  // namespace cli
