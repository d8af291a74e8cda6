#pragma once
// The run as metrics in the OpenMetrics text format, for Prometheus: every name starts with
// cpu_frequency_ and ends with its unit. The machine's description is a gauge of value 1 with
// labels named *_info, as Prometheus' own exporters write it, because the collectors that read
// a folder of metric files (node exporter's textfile collector, promtool) parse the older text
// format, which has no info type.

#include <string>

#include "cli/reports/RunReport.h"

namespace cli {

std::string OpenMetricsReport(const RunReport& report);

// A label value with backslash, double quote and line feed escaped.
std::string OpenMetricsLabel(const std::string& value);

}  // namespace cli
