#pragma once
// The two stages of MeasureAllCpus (AllCpus.h) and what they share: every CPU's rate measured at
// once (RatesAtOnce.cpp), then each counter compared with the first CPU's in rounds
// (OffsetsInRounds.cpp); the kernel's online list behind the reasons they give; and the progress
// they tell.

#include <atomic>
#include <chrono>
#include <vector>

#include "cli/allcpus/AllCpus.h"

namespace cli {

// The kernel's online list, read once for the run and again only when a measurement on a CPU
// fails: whether that CPU went offline meanwhile is then the question.
class OnlineList {
 public:
  OnlineList();
  // Whether the kernel runs cpu, by the list as last read; an unreadable list says nothing
  // against it.
  bool Has(int cpu) const;
  void Reread();

 private:
  std::vector<int> cpus_;
};

// Whether cpu went offline after a measurement on it ended with error. The kernel moves the
// thread off a CPU it takes down before it takes the CPU off its online list, so a thread moved
// off its CPU waits up to grace for the list to say so.
bool WentOffline(OnlineList& online, int cpu, tscrate::MeasureError error,
                 std::chrono::milliseconds grace);

// Tells progress of the stage under way, from the calling thread; the tasks, on threads of their
// own, count each CPU done with Done. The count is relaxed: a figure for the user's eyes, it
// hands over nothing else.
class StageProgress {
 public:
  StageProgress(const AllCpusProgressEvent& event, AllCpusStage stage, int total);
  // Tells that roundsDone of rounds are done, with a round's length when it is known before the
  // round ends.
  void Round(int roundsDone, int rounds, std::chrono::duration<double> length = {});
  void Tell();
  void Done(int cpus = 1) { done_.fetch_add(cpus, std::memory_order_relaxed); }
  // Tell, for RunTasks to call while a round runs.
  Tick Ticker();

 private:
  const AllCpusProgressEvent& event_;
  AllCpusProgress step_;
  std::atomic<int> done_{0};
};

// Every usable CPU's rate into findings.Rates (and their spread), measured at once; the CPUs
// listed but not usable with the reason.
void MeasureRates(const AllCpusSettings& settings, const std::vector<int>& listed,
                  const std::vector<int>& cpus, OnlineList& online, AllCpusFindings& findings);

// Every other usable CPU's counter compared with findings.FirstCpu's, into findings.Offsets, in
// rounds of exchanges at once (OffsetPlan.h).
void MeasureOffsets(const AllCpusSettings& settings, const std::vector<int>& cpus,
                    OnlineList& online, AllCpusFindings& findings);

}  // namespace cli
