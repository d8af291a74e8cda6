#include "cli/SourcesFindings.h"

namespace cli {

SourcesFindings FindSources(Library& library, const std::vector<TestOutcome>& tests,
                            const timebase::SeriesSummary& summary) {
  SourcesFindings findings;
  findings.Sources = library.ReadRateSources();
  findings.MeasuredHz = summary.MeanHz;
  findings.MeasurementUncertaintyHz = MeasurementUncertaintyHz(tests, summary);
  findings.ClockScalingNote = library.ClockScalingNote();
  findings.TrueSeconds = TrueSecondsRate(library.ReadTimeAdjustment(), summary.MeanHz);
  return findings;
}

SourceComparison CompareWithMeasurement(const RateSource& source, const SourcesFindings& findings) {
  return Compare(source, static_cast<double>(findings.MeasuredHz),
                 static_cast<double>(findings.MeasurementUncertaintyHz));
}

}  // namespace cli
