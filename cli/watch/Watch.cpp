/*
 * Runs the watch loop: each pass samples the CPUs, estimates those whose reading is in the active
 * state, merges both into one interval, adds it to the statistics and hands it to the report, then
 * waits for the next deadline. Per-CPU data is kept by slot, the CPU's position in the plan's
 * sorted list. Threads exist only inside EstimateAtOnce, which joins them before it returns, so
 * the loop's own state needs no lock.
 */
#include "cli/watch/Watch.h"

#include <algorithm>
#include <thread>

#include "cli/base/CallResults.h"

namespace cli {

namespace {

constexpr std::chrono::milliseconds kShortestActive{10};
constexpr std::chrono::seconds kLongestActive{10};

// The active estimates of the CPUs given, each on a thread of its own, all at once, so that
// they cost every CPU the same part of the interval and none waits for another. A thread that
// cannot start leaves its CPU without an estimate, said in its result.
std::vector<tscrate::CoreClockResult> EstimateAtOnce(const WatchMachine& machine,
                                                     const std::vector<int>& cpus, double counterHz,
                                                     std::chrono::nanoseconds length) {
  // Has its full size before a thread starts and is not resized after, so each thread writes to
  // its own element without a lock.
  std::vector<tscrate::CoreClockResult> results(cpus.size());
  std::vector<std::thread> threads;
  // Room is taken before the first thread runs: a failed allocation later would destroy running
  // threads unjoined, which ends the process.
  threads.reserve(cpus.size());
  for (std::size_t i = 0; i < cpus.size(); ++i) {
    try {
      // The index is captured by value because the loop moves on; the rest may be captured by
      // reference, as every thread is joined before this function returns.
      threads.emplace_back([&, i] { results[i] = machine.Estimate(cpus[i], counterHz, length); });
    } catch (const std::system_error& error) {
      results[i].Error = tscrate::MeasureError::Failed;
      results[i].Detail = std::string("cannot start a thread: ") + error.code().message();
    }
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  return results;
}

class WatchLoop {
 public:
  WatchLoop(const WatchPlan& plan, const WatchMachine& machine, WatchReport& report)
      : plan_(plan),
        machine_(machine),
        report_(report),
        statistics_(plan),
        estimateFailureTold_(plan.Cpus.size(), false) {
    // One entry for each slot of the plan; the methods below index these by slot and do not resize
    // them.
    interval_.Cpus.resize(plan.Cpus.size());
    readings_.reserve(plan.Cpus.size());
    estimates_.resize(plan.Cpus.size());
  }

  int Run() {
    report_.Begin(plan_);
    TellNotices();
    // The watch begins at its first sample, which is at 0 s in the records.
    auto start = machine_.Now();
    auto deadline = start;
    int status = 0;
    for (long long index = 0; plan_.Count == 0 || index < plan_.Count; ++index) {
      if (machine_.StopAsked()) {
        break;
      }
      const auto sampled = machine_.Now();
      if (index == 0) {
        start = sampled;
        deadline = sampled;
      }
      // A failed sample ends the watch with status 1, but the report still gets its End with the
      // statistics gathered so far.
      if (const tscrate::MeasureError error = machine_.Sample(readings_);
          error != tscrate::MeasureError::None) {
        report_.Notice(std::string("the CPUs' clocks cannot be read: ") + tscrate::Describe(error));
        status = 1;
        break;
      }
      Estimate();
      TellNotices();
      interval_.Index = index;
      interval_.Wall = machine_.WallNow();
      interval_.Seconds = std::chrono::duration<double>(sampled - start).count();
      Fill();
      // Before the report, so that the statistics it is given include this interval.
      statistics_.Add(interval_);
      report_.Interval(interval_, statistics_);
      // Leaves before the wait, so the last interval is followed by the summary at once.
      if (plan_.Count != 0 && index + 1 == plan_.Count) {
        break;
      }
      // An interval that overran (a long active estimate, a stalled system) is not made up
      // for by intervals in a hurry: the next starts now.
      deadline += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(plan_.IntervalSeconds));
      // With a 1 s interval and a pass that took 1.4 s, the deadline moves from 1.0 to 1.4, the
      // next sample follows without a wait, and the one after is due at 2.4.
      deadline = std::max(deadline, machine_.Now());
      Wait(deadline);
    }
    report_.End(statistics_);
    return status;
  }

 private:
  // A binary search, so the plan's CPUs must be ascending, as PlanFor leaves them. For a CPU not
  // in the plan it gives the slot of the next higher one, or the size of the list, so a result is
  // not proof of a match.
  std::size_t SlotOf(int cpu) const {
    const auto found = std::lower_bound(plan_.Cpus.begin(), plan_.Cpus.end(), cpu);
    return static_cast<std::size_t>(found - plan_.Cpus.begin());
  }

  void Estimate() {
    activeCpus_.clear();
    // Drops the last interval's estimates, so that a CPU which now has another source or fails
    // does not show an old clock.
    for (std::optional<tscrate::CoreClock>& estimate : estimates_) {
      estimate.reset();
    }
    for (const tscrate::CoreClockReading& reading : readings_) {
      if (reading.State == tscrate::CoreClockState::Active) {
        activeCpus_.push_back(reading.Cpu);
      }
    }
    if (activeCpus_.empty()) {
      return;
    }
    // Blocks until the slowest estimate is done; results are in the order of activeCpus_, not by
    // slot.
    const std::vector<tscrate::CoreClockResult> results =
        EstimateAtOnce(machine_, activeCpus_, plan_.CounterHz, plan_.ActiveLength);
    for (std::size_t i = 0; i < activeCpus_.size(); ++i) {
      const std::size_t slot = SlotOf(activeCpus_[i]);
      if (slot >= estimates_.size()) {
        continue;
      }
      if (results[i]) {
        estimates_[slot] = results[i].Value;
      } else if (!estimateFailureTold_[slot]) {
        // Told once per CPU for the whole watch, or a lasting failure would repeat its notice at
        // every interval.
        estimateFailureTold_[slot] = true;
        report_.Notice("the active estimate on CPU " + std::to_string(activeCpus_[i]) +
                       " failed: " + FailureText(results[i]));
      }
    }
  }

  void Fill() {
    for (std::size_t slot = 0; slot < interval_.Cpus.size(); ++slot) {
      // Every slot is reset first, so a CPU without a reading this time does not keep the figures
      // of the interval before.
      interval_.Cpus[slot] = CpuFigures{};
      interval_.Cpus[slot].Cpu = plan_.Cpus[slot];
      interval_.Cpus[slot].Group = plan_.GroupOfCpu[slot];
    }
    for (const tscrate::CoreClockReading& reading : readings_) {
      const std::size_t slot = SlotOf(reading.Cpu);
      if (slot < interval_.Cpus.size() && plan_.Cpus[slot] == reading.Cpu) {
        CpuFigures& figures = interval_.Cpus[slot];
        figures = FiguresOf(reading, estimates_[slot]);
        // Set again because FiguresOf returns fresh figures that know nothing of the group.
        figures.Group = plan_.GroupOfCpu[slot];
        if (estimates_[slot]) {
          // The active estimate's interval is its own length.
          figures.IntervalSeconds = std::chrono::duration<double>(plan_.ActiveLength).count();
        }
      }
    }
  }

  void TellNotices() {
    for (const tscrate::CoreClockNotice& notice : machine_.TakeNotices()) {
      report_.Notice(notice.Text);
    }
  }

  // Sleeps in slices, so a wait of 120 ms is 50, 50 and 20, with a look at the stop request and a
  // call to Idle before each. A deadline already reached gives no Idle call.
  void Wait(std::chrono::steady_clock::time_point deadline) {
    for (auto now = machine_.Now(); now < deadline && !machine_.StopAsked(); now = machine_.Now()) {
      report_.Idle();
      machine_.Sleep(std::min<std::chrono::nanoseconds>(deadline - now, kWatchSlice));
    }
  }

  // The plan, the machine and the report are the caller's and must outlive the loop.
  const WatchPlan& plan_;
  const WatchMachine& machine_;
  WatchReport& report_;
  WatchStatistics statistics_;
  WatchInterval interval_;
  std::vector<tscrate::CoreClockReading> readings_;
  std::vector<std::optional<tscrate::CoreClock>> estimates_;  // by slot, this interval's
  std::vector<int> activeCpus_;
  std::vector<bool> estimateFailureTold_;
};

}  // namespace

// An interval of 1 s gives 500 ms; one of 0.01 s would give 5 ms and is raised to 10 ms; one of 60
// s would give 30 s and is cut to 10 s.
std::chrono::nanoseconds ActiveLengthFor(long double intervalSeconds) {
  const auto half = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<long double>(intervalSeconds / 2));
  return std::clamp<std::chrono::nanoseconds>(half, kShortestActive, kLongestActive);
}

int WatchCoreClocks(const WatchPlan& plan, const WatchMachine& machine, WatchReport& report) {
  return WatchLoop(plan, machine, report).Run();
}

}  // namespace cli
