#include <ostream>

#include "cli/watch/RecordNumbers.h"
#include "cli/watch/WatchReport.h"

namespace cli {

namespace {

constexpr double kHzPerMHz = 1.0e6;

std::string Column(const std::string& text, std::size_t width) {
  return text.size() >= width ? text + " " : std::string(width - text.size(), ' ') + text;
}

void WriteRow(std::ostream& out, const std::string& label, const Extremes& extremes) {
  out << label << std::string(label.size() < 28 ? 28 - label.size() : 1, ' ');
  if (extremes.Count == 0) {
    out << Column("no figure", 10) << '\n';
    return;
  }
  out << Column(FixedNumber(extremes.Lowest / kHzPerMHz, 1), 10)
      << Column(FixedNumber(extremes.Mean() / kHzPerMHz, 1), 10)
      << Column(FixedNumber(extremes.Highest / kHzPerMHz, 1), 10) << '\n';
}

}  // namespace

void WriteWatchSummary(std::ostream& out, const WatchPlan& plan,
                       const WatchStatistics& statistics) {
  const long long intervals = statistics.Intervals();
  out << "Summary of " << intervals << (intervals == 1 ? " interval" : " intervals")
      << ", core clock in MHz:" << '\n'
      << std::string(28, ' ') << Column("min", 10) << Column("mean", 10) << Column("max", 10)
      << '\n';
  for (std::size_t group = 0; group < plan.Groups.size(); ++group) {
    WriteRow(out, plan.Groups[group].Name, statistics.OfGroup(group));
    for (std::size_t slot = 0; slot < plan.Cpus.size(); ++slot) {
      if (plan.GroupOfCpu[slot] == group) {
        WriteRow(out, "  CPU " + std::to_string(plan.Cpus[slot]), statistics.OfCpu(slot));
      }
    }
  }
}

}  // namespace cli
