/*
 * Picks the reporter for a run from the output format: the two document formats share one
 * collecting reporter and differ only in the writer function passed to it.
 */
#include "cli/reports/Reporter.h"

#include "cli/reports/DocumentReporter.h"
#include "cli/reports/JsonReport.h"
#include "cli/reports/OpenMetricsReport.h"
#include "cli/reports/TextReporter.h"

namespace cli {

std::unique_ptr<Reporter> CreateReporter(const Options& options, std::ostream& out) {
  switch (options.Format) {
    case OutputFormat::Json:
      return DocumentReporter(options, out, JsonReport);
    case OutputFormat::OpenMetrics:
      return DocumentReporter(options, out, OpenMetricsReport);
    case OutputFormat::Text:
    case OutputFormat::Csv:  // records of a watch, which has reports of its own
    case OutputFormat::Jsonl:
      // Csv and Jsonl therefore get the text report if they reach this function.
      break;
  }
  return TextReporter(options, out);
}

}  // namespace cli
