#pragma once
// Every CPU's counter: its rate, measured on that CPU, and its offset from the first CPU's
// counter; and what the kernel thinks of the counter as a clock.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/allcpus/RunTasks.h"
#include "cli/base/CallResults.h"
#include "timebase/SeriesStatistics.h"
#include "tscrate/ClockContext.h"
#include "tscrate/Cpus.h"

namespace cli {

// Why a CPU the machine has was not measured, besides a failed measurement.
inline constexpr const char* kOfflineReason = "offline";
inline constexpr const char* kNotAllowedReason = "not among the CPUs this process may use";
// How long a CPU the thread was moved off may take to leave the kernel's online list.
inline constexpr std::chrono::milliseconds kOfflineGrace{500};

struct CpuRate {
  int Cpu = 0;
  std::optional<tscrate::Rate> Result;
  std::string Unavailable;  // why there is no result
  // Offline after its measurement failed: the kernel took the thread off it mid-measurement.
  bool WentOffline = false;
  // Measured a second time, with the others that the first round left too disturbed.
  bool MeasuredAgain = false;
};

struct CpuOffset {
  int Cpu = 0;  // against the first CPU
  // Relative to the first CPU: composed through other CPUs when Through is not empty (see
  // OffsetPlan.h), the fastest round trip that of the exchange with ComparedWith.
  std::optional<tscrate::OffsetBounds> Bounds;
  int ComparedWith = -1;
  std::vector<int> Through;
  std::string Unavailable;
};

struct AllCpusFindings {
  std::vector<CpuRate> Rates;
  // The CPUs measured a second time, together, because the first round left them too disturbed
  // to give a rate.
  int RatesMeasuredAgain = 0;
  // Over the CPUs measured; empty when fewer than two were (Spread.h).
  std::optional<timebase::SeriesSummary> Spread;
  int FirstCpu = -1;
  std::vector<CpuOffset> Offsets;
  // The rounds of exchanges at once, and the exchanges with the first CPU after them, for bounds
  // through other CPUs that said the counters differ.
  int OffsetRounds = 0;
  int DirectRechecks = 0;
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
// stage under way, their rates measured or their counters compared with the first CPU's. A stage
// runs in rounds, each measuring its CPUs at once: the rates in one round of the wait, the
// offsets in about log2 N rounds of exchanges.
enum class AllCpusStage { Rates, Offsets };
struct AllCpusProgress {
  AllCpusStage Stage = AllCpusStage::Rates;
  int Done = 0;
  int Total = 0;
  int RoundsDone = 0;
  int Rounds = 0;  // as far as they are known
  // How long a round lasts when that is known before it ends (the rates' wait); zero otherwise.
  std::chrono::duration<double> RoundLength{0};
};
// Told on the calling thread: at the start of each stage (Done 0), while it runs and after each
// round.
using AllCpusProgressEvent = std::function<void(const AllCpusProgress&)>;

struct AllCpusSettings {
  long double Seconds = 1;  // each CPU's wait
  int RoundTrips = tscrate::kOffsetRoundTrips;
  // Turns cycles into nanoseconds; 0 when the series gave no mean, for the mean of the CPUs'
  // own rates.
  long double MeanHz = 0;
  // How long a CPU the thread was moved off may take to leave the kernel's online list.
  std::chrono::milliseconds OfflineGrace = kOfflineGrace;
  AllCpusProgressEvent Progress;  // when given, hears of each step
  RunTasks Run = RunAtOnce;
};

// Lists every CPU the machine has and measures each one the process may use for Seconds, all at
// once on a thread each (those too disturbed to give a rate once more, together), then compares
// each other CPU's counter with the first CPU's in rounds of exchanges of RoundTrips messages
// (OffsetPlan.h). A CPU that is offline, or that the process may not use, is listed with that
// reason (kOfflineReason, kNotAllowedReason); one whose measurement fails, with the failure, or as
// offline when it is offline afterwards (for a thread moved off it, within OfflineGrace); the
// others are measured all the same. Throws platform::Error when the CPUs the process may use
// cannot be read, or when there is neither a MeanHz nor a CPU's rate to give the offsets in ns.
AllCpusFindings MeasureAllCpus(const AllCpusSettings& settings);

// Of the CPUs listed that could be measured (neither offline nor kept from the process, before
// or during the measurement), how many have no rate or no offset from the first CPU's counter
// because a measurement failed.
struct CpusNotMeasured {
  int Count = 0;
  int Of = 0;
};
CpusNotMeasured CountCpusNotMeasured(const AllCpusFindings& findings);

// The kernel's view from its clock-source list and its log.
void AddKernelView(AllCpusFindings& findings, const std::string& availableClockSources,
                   const tscrate::CounterUnstableMark& mark);

}  // namespace cli
