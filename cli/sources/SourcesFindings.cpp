/*
 * Gathers the library's rate sources, the series' mean with its uncertainty and the true-seconds
 * rate into one record, which each source is then compared with.
 */
#include "cli/sources/SourcesFindings.h"

namespace cli {

SourcesFindings FindSources(const tscrate::ClockContext& context, const tscrate::KernelLog& log,
                            const std::vector<TestOutcome>& tests,
                            const timebase::SeriesSummary& summary) {
  SourcesFindings findings;
  findings.Sources = tscrate::ReadRateSources(context, log);
  findings.MeasuredHz = summary.MeanHz;
  findings.MeasurementUncertaintyHz = MeasurementUncertaintyHz(tests, summary);
  findings.ClockScalingNote = tscrate::ClockScalingNote(context);
  // The time adjustment is read during this call, while the context and the log come already read
  // from the caller.
  findings.TrueSeconds = TrueSecondsRate(tscrate::ReadTimeAdjustment(), summary.MeanHz);
  return findings;
}

SourceComparison CompareWithMeasurement(const RateSource& source, const SourcesFindings& findings) {
  return Compare(source, static_cast<double>(findings.MeasuredHz),
                 static_cast<double>(findings.MeasurementUncertaintyHz));
}

}  // namespace cli
