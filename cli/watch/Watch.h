#pragma once
// The watch of every CPU's core clock: interval after interval, each CPU sampled from its best
// source, the active estimate made at once on every CPU that has no other, and the figures told
// to the report, until the count is done or the watch is asked to stop (Ctrl-C); then the
// summary. What it reads of the machine and of the time goes through WatchMachine, which tests
// script.

#include <chrono>
#include <functional>
#include <iosfwd>
#include <vector>

#include "cli/options/Options.h"
#include "cli/watch/WatchFigures.h"
#include "cli/watch/WatchReport.h"
#include "tscrate/CoreClocks.h"

namespace cli {

struct WatchMachine {
  // CoreClockSampler::Sample and TakeNotices.
  std::function<tscrate::MeasureError(std::vector<tscrate::CoreClockReading>&)> Sample;
  std::function<std::vector<tscrate::CoreClockNotice>()> TakeNotices;
  // EstimateCoreClockOn; called on a thread of its own for each CPU, all at once.
  std::function<tscrate::CoreClockResult(int cpu, double counterHz,
                                         std::chrono::nanoseconds length)>
      Estimate;
  std::function<std::chrono::steady_clock::time_point()> Now;
  std::function<std::chrono::system_clock::time_point()> WallNow;
  std::function<void(std::chrono::nanoseconds)> Sleep;
  std::function<bool()> StopAsked;
};

// The longest the watch sleeps at a time between intervals: how soon it follows Ctrl-C or a
// resize of the terminal.
inline constexpr std::chrono::milliseconds kWatchSlice{50};

// Runs the watch of plan and ends the report. Returns the exit status: 0 when the count was done
// or the watch was stopped, 1 when the CPUs could not be read. Throws platform::Error when the
// report's output is lost.
int WatchCoreClocks(const WatchPlan& plan, const WatchMachine& machine, WatchReport& report);

// How long the active estimate loads each CPU of a watch of this interval: half of it, within
// the 10 ms to 10 s that EstimateCoreClockOn takes.
std::chrono::nanoseconds ActiveLengthFor(long double intervalSeconds);

// The watch the options ask for, on this machine: its counter's rate measured first (a quarter
// of a second), its CPUs and kinds of core read, its sources opened; the notices to errors.
// Records and the table to out; the live table where out is standard output on a terminal.
int RunWatch(const Options& options, std::ostream& out, std::ostream& errors);

}  // namespace cli
