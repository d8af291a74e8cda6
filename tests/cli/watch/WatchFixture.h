#pragma once
// A scripted machine for the watch: each interval's readings given in advance, a clock that moves
// only when the watch sleeps or an estimate runs, and a report that keeps what it was told.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cli/watch/Watch.h"
#include "cli/watch/WatchReport.h"

namespace watchtest {

using tscrate::CoreClockReading;
using tscrate::CoreClockSource;
using tscrate::CoreClockState;

inline CoreClockReading Counted(int cpu, double effectiveHz, double busyHz, double share) {
  CoreClockReading reading;
  reading.Cpu = cpu;
  reading.Source = CoreClockSource::MsrPmu;
  reading.State = CoreClockState::Clock;
  reading.Effective = tscrate::ClockFigure{effectiveHz, 1000};
  reading.Busy = tscrate::ClockFigure{busyHz, 2000};
  reading.Share = tscrate::BusyShare{share, 0.001};
  reading.IntervalSeconds = 1;
  return reading;
}

inline CoreClockReading InState(int cpu, CoreClockSource source, CoreClockState state) {
  CoreClockReading reading;
  reading.Cpu = cpu;
  reading.Source = source;
  reading.State = state;
  return reading;
}

inline CoreClockReading Active(int cpu) {
  return InState(cpu, CoreClockSource::Active, CoreClockState::Active);
}

// A plan of the CPUs given, in one group or in the groups given.
inline cli::WatchPlan PlanOf(std::vector<int> cpus, std::vector<tscrate::CoreGroup> groups = {},
                             double intervalSeconds = 1, long long count = 0) {
  tscrate::CoreTypes types;
  types.Groups = groups.empty() ? std::vector<tscrate::CoreGroup>{{"all", "all CPUs", cpus}}
                                : std::move(groups);
  cli::WatchPlan plan = cli::PlanFor(std::move(cpus), types);
  plan.IntervalSeconds = intervalSeconds;
  plan.Count = count;
  plan.CounterHz = 2.0e9;
  plan.ActiveLength = std::chrono::milliseconds(500);
  return plan;
}

class ScriptedWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // One entry per interval; the last is repeated once the script runs out.
  std::vector<std::vector<CoreClockReading>> Intervals;
  std::vector<std::vector<std::string>> Notices;  // said after each interval's sample
  std::function<tscrate::CoreClockResult(int, double, std::chrono::nanoseconds)> Estimate =
      [](int cpu, double, std::chrono::nanoseconds) {
        tscrate::CoreClockResult result;
        result.Value.MedianHz = 3.0e9 + cpu;
        result.Value.LowerQuartileHz = result.Value.MedianHz - 1.0e6;
        result.Value.UpperQuartileHz = result.Value.MedianHz + 1.0e6;
        return result;
      };
  // The time the estimates of each interval take, all at once; none beyond those given.
  std::vector<std::chrono::nanoseconds> EstimateTakes;
  int StopAfterSleeps = -1;  // -1: never asked to stop
  bool SampleFailsAt = false;
  std::size_t FailingInterval = 0;

  std::vector<double> SampledAt;  // seconds since the start
  std::vector<std::pair<int, std::chrono::nanoseconds>> Estimated;
  int Sleeps = 0;

  cli::WatchMachine Machine() {
    cli::WatchMachine machine;
    machine.Sample = [this](std::vector<CoreClockReading>& readings) {
      const std::size_t index = samples_++;
      SampledAt.push_back(std::chrono::duration<double>(now_ - Clock::time_point{}).count());
      if (SampleFailsAt && index == FailingInterval) {
        return tscrate::MeasureError::Failed;
      }
      readings = Intervals[std::min(index, Intervals.size() - 1)];
      estimatedThisInterval_ = false;
      return tscrate::MeasureError::None;
    };
    machine.TakeNotices = [this] {
      std::vector<tscrate::CoreClockNotice> notices;
      const std::size_t told = notices_++;
      if (told > 0 && told - 1 < Notices.size()) {
        for (const std::string& text : Notices[told - 1]) {
          notices.push_back({CoreClockSource::MsrPmu, {}, text});
        }
      }
      return notices;
    };
    machine.Estimate = [this](int cpu, double hz, std::chrono::nanoseconds length) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        Estimated.emplace_back(cpu, length);
        if (!estimatedThisInterval_) {
          estimatedThisInterval_ = true;
          // The estimates run at once: their time passes once.
          if (samples_ - 1 < EstimateTakes.size()) {
            now_ += EstimateTakes[samples_ - 1];
          }
        }
      }
      return Estimate(cpu, hz, length);
    };
    machine.Now = [this] { return now_; };
    machine.WallNow = [] {
      return std::chrono::system_clock::time_point(std::chrono::seconds(1766043600));
    };
    machine.Sleep = [this](std::chrono::nanoseconds wait) {
      ++Sleeps;
      now_ += wait;
    };
    machine.StopAsked = [this] { return StopAfterSleeps >= 0 && Sleeps >= StopAfterSleeps; };
    return machine;
  }

 private:
  Clock::time_point now_{};
  std::size_t samples_ = 0;
  std::size_t notices_ = 0;  // the first call is the one before the first sample
  bool estimatedThisInterval_ = false;
  std::mutex mutex_;
};

// A report that keeps copies of what it was told.
class KeptReport : public cli::WatchReport {
 public:
  std::vector<cli::WatchInterval> Intervals;
  std::vector<std::string> Notices;
  int Idles = 0;
  int Ends = 0;
  long long IntervalsAtEnd = -1;
  std::vector<cli::Extremes> CpusAtEnd;

  void Begin(const cli::WatchPlan&) override {}
  void Interval(const cli::WatchInterval& interval, const cli::WatchStatistics&) override {
    Intervals.push_back(interval);
  }
  void Notice(const std::string& text) override { Notices.push_back(text); }
  void Idle() override { ++Idles; }
  void End(const cli::WatchStatistics& statistics) override {
    ++Ends;
    IntervalsAtEnd = statistics.Intervals();
    const std::size_t cpus = Intervals.empty() ? 0 : Intervals.front().Cpus.size();
    for (std::size_t slot = 0; slot < cpus; ++slot) {
      CpusAtEnd.push_back(statistics.OfCpu(slot));
    }
  }
};

}  // namespace watchtest
