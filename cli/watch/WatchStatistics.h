#pragma once
// What the watch keeps from one interval to the next, in memory fixed at its start: each CPU's
// and each group's lowest, mean and highest clock so far, and each CPU's last few figures for
// the table's history.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "cli/watch/WatchFigures.h"

namespace cli {

// The lowest, mean and highest of the figures added; Count 0 when none was.
struct Extremes {
  long long Count = 0;
  double Lowest = 0;
  double Highest = 0;
  double Sum = 0;

  void Add(double value);
  double Mean() const { return Count > 0 ? Sum / static_cast<double>(Count) : 0; }
};

inline constexpr std::size_t kHistoryLength = 32;

// A CPU's last kHistoryLength figures, oldest first; an interval without a figure is empty.
class History {
 public:
  void Add(std::optional<double> value);
  std::size_t Size() const { return size_; }
  std::optional<double> At(std::size_t index) const;  // 0: the oldest kept

 private:
  std::array<double, kHistoryLength> values_{};
  std::array<bool, kHistoryLength> present_{};
  std::size_t next_ = 0;
  std::size_t size_ = 0;
};

class WatchStatistics {
 public:
  explicit WatchStatistics(const WatchPlan& plan);

  // An interval's figures, those with a clock: Cpus in the plan's order.
  void Add(const WatchInterval& interval);

  long long Intervals() const { return intervals_; }
  const Extremes& OfCpu(std::size_t slot) const { return cpus_[slot]; }
  const Extremes& OfGroup(std::size_t group) const { return groups_[group]; }
  const History& HistoryOf(std::size_t slot) const { return histories_[slot]; }

 private:
  long long intervals_ = 0;
  std::vector<Extremes> cpus_;
  std::vector<Extremes> groups_;
  std::vector<History> histories_;
};

}  // namespace cli
