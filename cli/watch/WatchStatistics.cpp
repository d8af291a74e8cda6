#include "cli/watch/WatchStatistics.h"

#include <algorithm>

namespace cli {

void Extremes::Add(double value) {
  Lowest = Count == 0 ? value : std::min(Lowest, value);
  Highest = Count == 0 ? value : std::max(Highest, value);
  Sum += value;
  ++Count;
}

void History::Add(std::optional<double> value) {
  values_[next_] = value.value_or(0);
  present_[next_] = value.has_value();
  next_ = (next_ + 1) % kHistoryLength;
  size_ = std::min(size_ + 1, kHistoryLength);
}

std::optional<double> History::At(std::size_t index) const {
  const std::size_t slot = (next_ + kHistoryLength - size_ + index) % kHistoryLength;
  if (index >= size_ || !present_[slot]) {
    return std::nullopt;
  }
  return values_[slot];
}

WatchStatistics::WatchStatistics(const WatchPlan& plan)
    : cpus_(plan.Cpus.size()), groups_(plan.Groups.size()), histories_(plan.Cpus.size()) {}

void WatchStatistics::Add(const WatchInterval& interval) {
  ++intervals_;
  for (std::size_t slot = 0; slot < interval.Cpus.size() && slot < cpus_.size(); ++slot) {
    const CpuFigures& figures = interval.Cpus[slot];
    std::optional<double> hz;
    if (figures.Clock) {
      hz = figures.Clock->Hz;
      cpus_[slot].Add(*hz);
      groups_[figures.Group].Add(*hz);
    }
    histories_[slot].Add(hz);
  }
}

}  // namespace cli
