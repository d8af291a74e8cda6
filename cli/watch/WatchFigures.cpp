/*
 * Prepares what the watch works on: PlanFor orders the CPUs and gives each its group before the
 * watch starts, and FiguresOf turns each reading, with its estimate if there is one, into the
 * figures shown. The position of a CPU in the plan's list is the slot used elsewhere, so Cpus and
 * GroupOfCpu must stay parallel. Rounding happens here, so the statistics and the reports work
 * from the same digits.
 */
#include "cli/watch/WatchFigures.h"

#include <algorithm>

#include "cli/base/Rounding.h"

namespace cli {

namespace {

constexpr int kUncertaintyDigits = 3;
constexpr int kHzDecimals = 2;     // a clock to its hundredths of a Hz, as the rate is given
constexpr int kShareDecimals = 4;  // a busy share to a hundredth of a per cent

// A figure in the digits every output gives it, rounded here once.
std::optional<tscrate::ClockFigure> Rounded(const std::optional<tscrate::ClockFigure>& figure) {
  if (!figure) {
    return figure;
  }
  return tscrate::ClockFigure{ToDecimals(figure->Hz, kHzDecimals),
                              ToSignificantDigits(figure->UncertaintyHz, kUncertaintyDigits)};
}

std::optional<tscrate::BusyShare> Rounded(const std::optional<tscrate::BusyShare>& share) {
  if (!share) {
    return share;
  }
  return tscrate::BusyShare{ToDecimals(share->Share, kShareDecimals),
                            ToSignificantDigits(share->Uncertainty, kUncertaintyDigits)};
}

}  // namespace

WatchPlan PlanFor(std::vector<int> cpus, tscrate::CoreTypes types) {
  WatchPlan plan;
  // The order fixes the slots, and the watch looks CPUs up in it by binary search.
  std::sort(cpus.begin(), cpus.end());
  plan.Cpus = std::move(cpus);
  plan.Groups = std::move(types.Groups);
  plan.GroupBasis = std::move(types.Basis);
  std::optional<std::size_t> unknown;
  for (const int cpu : plan.Cpus) {
    std::optional<std::size_t> group;
    for (std::size_t index = 0; index < plan.Groups.size() && !group; ++index) {
      const std::vector<int>& members = plan.Groups[index].Cpus;
      if (std::find(members.begin(), members.end(), cpu) != members.end()) {
        group = index;
      }
    }
    if (!group) {
      if (!unknown) {
        // Made when the first CPU without a group turns up, and placed last, so the known groups
        // keep their numbers.
        plan.Groups.push_back({"unknown", "CPUs of an unknown kind", {}});
        unknown = plan.Groups.size() - 1;
      }
      plan.Groups[*unknown].Cpus.push_back(cpu);
      group = unknown;
    }
    plan.GroupOfCpu.push_back(*group);
  }
  // A group without any CPU sampled has nothing to show.
  std::vector<std::size_t> renumbered(plan.Groups.size());
  std::vector<tscrate::CoreGroup> kept;
  // Closes the gaps the dropped groups leave: if group 1 of 0, 1 and 2 has no CPU, group 2 becomes
  // 1. The entry for a dropped group stays 0, but no CPU refers to it.
  for (std::size_t index = 0; index < plan.Groups.size(); ++index) {
    if (std::find(plan.GroupOfCpu.begin(), plan.GroupOfCpu.end(), index) != plan.GroupOfCpu.end()) {
      renumbered[index] = kept.size();
      kept.push_back(std::move(plan.Groups[index]));
    }
  }
  for (std::size_t& group : plan.GroupOfCpu) {
    group = renumbered[group];
  }
  plan.Groups = std::move(kept);
  return plan;
}

CpuFigures FiguresOf(const tscrate::CoreClockReading& reading,
                     const std::optional<tscrate::CoreClock>& estimate) {
  CpuFigures figures;
  figures.Cpu = reading.Cpu;
  figures.Source = reading.Source;
  figures.State = reading.State;
  figures.Busy = reading.Busy;
  figures.Share = reading.Share;
  figures.IntervalSeconds = reading.IntervalSeconds;
  // One clock is chosen in order of preference: the effective one, then the reported one, then the
  // estimate's median, which is used only in the active state. With none of them Clock stays empty
  // and the table shows the state instead.
  if (reading.Effective) {
    figures.Clock = reading.Effective;
  } else if (reading.Reported) {
    figures.Clock = reading.Reported;
  } else if (reading.State == tscrate::CoreClockState::Active && estimate) {
    // The middle half of the estimate's repeats stands for its spread.
    figures.Clock = tscrate::ClockFigure{
        estimate->MedianHz, (estimate->UpperQuartileHz - estimate->LowerQuartileHz) / 2};
  }
  // Rounded last, so the estimate's spread is worked out from full values: quartiles of 3490 and
  // 3510 MHz give an uncertainty of 10 MHz.
  figures.Clock = Rounded(figures.Clock);
  figures.Busy = Rounded(figures.Busy);
  figures.Share = Rounded(figures.Share);
  return figures;
}

const char* StateKey(tscrate::CoreClockState state) {
  switch (state) {
    case tscrate::CoreClockState::Clock:
      return "clock";
    case tscrate::CoreClockState::Idle:
      return "idle";
    case tscrate::CoreClockState::Starting:
      return "starting";
    case tscrate::CoreClockState::Offline:
      return "offline";
    case tscrate::CoreClockState::Skipped:
      return "skipped";
    case tscrate::CoreClockState::Active:
      return "active";
  }
  // Reached only by a value outside the named states; without a default case, compilers can warn
  // when a new state is not handled.
  return "starting";
}

}  // namespace cli
