#pragma once
// Every CPU's counter: its rate, measured on that CPU, and its offset from the first CPU's
// counter; and what the kernel thinks of the counter as a clock.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/CallResults.h"
#include "cpufreq/ClockContext.h"
#include "cpufreq/Cpus.h"
#include "timebase/SeriesStatistics.h"

namespace cli {

// Why a CPU the machine has was not measured, besides a failed measurement.
inline constexpr const char* kOfflineReason = "offline";
inline constexpr const char* kNotAllowedReason = "not among the CPUs this process may use";
// How long a CPU the thread was moved off may take to leave the kernel's online list.
inline constexpr std::chrono::milliseconds kOfflineGrace{500};

struct CpuRate {
  int Cpu = 0;
  std::optional<cpufreq::Rate> Result;
  std::string Unavailable;  // why there is no result
  // Offline after its measurement failed: the kernel took the thread off it mid-measurement.
  bool WentOffline = false;
};

struct CpuOffset {
  int Cpu = 0;  // against the first CPU
  std::optional<cpufreq::OffsetBounds> Bounds;
  std::string Unavailable;
};

struct AllCpusFindings {
  std::vector<CpuRate> Rates;
  // Over the CPUs measured; empty when fewer than two were (Spread.h).
  std::optional<timebase::SeriesSummary> Spread;
  int FirstCpu = -1;
  std::vector<CpuOffset> Offsets;
  long double NanosecondsPerCycle = 0;  // from the series' mean, for the offsets in ns
  // The kernel's view: whether it offers tsc as a clock source at all, and whether its log
  // shows that it marked the counter unstable.
  std::string AvailableClockSources;
  bool TscOffered = false;
  // False on Windows, whose clock is always its performance counter: no list to choose from.
  bool ClockSourcesOffered = true;
  std::optional<std::string> UnstableMark;
  std::string LogUnavailable;  // why the log could not be searched; empty when it was
};

// How far MeasureAllCpus has got: of the CPUs the process may use, how many are done in the
// stage under way, their rates measured or their counters compared with the first CPU's.
enum class AllCpusStage { Rates, Offsets };
struct AllCpusProgress {
  AllCpusStage Stage = AllCpusStage::Rates;
  int Done = 0;
  int Total = 0;
};
// Told at the start of each stage (Done 0) and after each CPU, on the measuring thread.
using AllCpusProgressEvent = std::function<void(const AllCpusProgress&)>;

// Lists every CPU the machine has and measures each one the process may use in turn for seconds,
// then exchanges roundTrips messages between the first CPU and each other one. meanHz turns cycles
// into nanoseconds. A CPU that is offline, or that the process may not use, is listed with that
// reason (kOfflineReason, kNotAllowedReason); one whose measurement fails, with the failure, or as
// offline when it is offline afterwards (for a thread moved off it, within offlineGrace); the
// others are measured all the same. progress, when given, hears of each step.
AllCpusFindings MeasureAllCpus(long double seconds, int roundTrips, long double meanHz,
                               std::chrono::milliseconds offlineGrace = kOfflineGrace,
                               const AllCpusProgressEvent& progress = {});

// The kernel's view from its clock-source list and its log.
void AddKernelView(AllCpusFindings& findings, const std::string& availableClockSources,
                   const cpufreq::CounterUnstableMark& mark);

// "counters agree within N ns", "CPU k's counter is ahead by at least N ns", or the first CPU's
// ahead; and when the bounds cross, that.
std::string OffsetVerdict(const CpuOffset& offset, int firstCpu, long double nanosecondsPerCycle);

}  // namespace cli
