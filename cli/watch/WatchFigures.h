#pragma once
// What a watch has of each CPU in one interval, whatever its source: the figure to show (the
// effective clock counted from the core's cycles, the figure the system reports, or the active
// estimate), and from APERF and MPERF the busy clock and share beside it.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tscrate/CoreClock.h"
#include "tscrate/CoreClocks.h"

namespace cli {

struct CpuFigures {
  int Cpu = -1;
  std::size_t Group = 0;  // index into WatchPlan::Groups
  tscrate::CoreClockSource Source = tscrate::CoreClockSource::None;
  tscrate::CoreClockState State = tscrate::CoreClockState::Starting;
  std::optional<tscrate::ClockFigure> Clock;
  std::optional<tscrate::ClockFigure> Busy;
  std::optional<tscrate::BusyShare> Share;
  double IntervalSeconds = 0;  // the reading's, or the active estimate's length
};

// One interval of the watch; Cpus in the order of WatchPlan::Cpus, refilled in place.
struct WatchInterval {
  long long Index = 0;  // from 0
  std::chrono::system_clock::time_point Wall;
  double Seconds = 0;  // since the watch began
  std::vector<CpuFigures> Cpus;
};

// What the watch knows before its first interval.
struct WatchPlan {
  std::vector<tscrate::CoreGroup> Groups;  // fastest kind first; each CPU is in one
  std::string GroupBasis;                  // empty with one group
  std::vector<int> Cpus;                   // ascending
  std::vector<std::size_t> GroupOfCpu;     // beside Cpus
  double IntervalSeconds = 1;
  long long Count = 0;  // 0: until stopped
  double CounterHz = 0;
  // How long the active estimate loads each CPU that has no other source, every interval.
  std::chrono::nanoseconds ActiveLength{0};
};

// The plan's groups and each CPU's group: CPUs the groups do not name are put in a group of
// their own, "unknown".
WatchPlan PlanFor(std::vector<int> cpus, tscrate::CoreTypes types);

// The figures of one reading; estimate is the active estimate made for it (Active readings).
CpuFigures FiguresOf(const tscrate::CoreClockReading& reading,
                     const std::optional<tscrate::CoreClock>& estimate);

// The state's key in the records: "clock", "idle", "starting", "offline", "skipped", "active".
const char* StateKey(tscrate::CoreClockState state);

}  // namespace cli
