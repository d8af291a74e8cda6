#pragma once
// Everything the clocks do apart from being the process's: what their verdict rests on, gathered
// from a machine; the starting figure; each re-anchoring of the line, and the checks that wait for
// the line to settle. The process's clocks keep one on TheMachine() behind their lock; a test
// keeps one on a script and steps it.

#include <mutex>
#include <string>
#include <vector>

#include "tscrate/Clock.h"
#include "engine/clocks/ClockDiscipline.h"
#include "engine/clocks/ClockSegment.h"
#include "engine/clocks/ClockVerdict.h"
#include "engine/machine/Host.h"

namespace engine {

// Round trips per pair of CPUs for the verdict's offsets: a tenth of what MeasureOffset takes by
// default, so that the check costs milliseconds; its bound is 100 ns, far wider than the trips'.
inline constexpr int kVerdictOffsetRoundTrips = 2000;
// The rate is compared with the kernel's once the line has been measured this long.
inline constexpr std::int64_t kRateCheckSpanNanoseconds = 1000000000;
// A line is stale this many intervals after its anchor while the background re-anchors it.
inline constexpr int kBackgroundExpiryIntervals = 4;

// Where the line's starting rate came from: the kernel's clock data (its vDSO), the hypervisor's
// page, the processor's declaration (CNTFRQ_EL0), or a short measurement; None before a start on
// the counter. Users see it as the verdict's StartingRateSource: "vdso", "pvclock", "cntfrq",
// "measured", or empty.
enum class StartingRateOrigin { None, KernelClockData, Pvclock, Declared, Measured };
const char* StartingRateSourceName(StartingRateOrigin origin);

class ClockKeeper {
 public:
  ClockKeeper(Host& host, PublishedClock& line);

  // The first line: what the verdict needs at once (the processor's declaration, the kernel's
  // clock, kvm-clock's page), then the line from the best figure at hand, or the fallback to
  // clock_gettime when the counter is refused. The kernel's other figures wait for the first
  // re-anchoring, so that the first now() does not wait for the files they come from.
  void Start();
  bool Started() const { return started_; }

  // One re-anchoring of a trusted line and, until the verdict is complete, the checks not yet run.
  // A change of the kernel's clock source is followed first: the verdict is decided again for the
  // new one, and the line starts afresh from where it is (or stops counting, when refused).
  // lock is held on entry and exit; it is let go while the CPUs are compared and the kernel's
  // figure is read, which take milliseconds.
  // withChecks false: the line alone, for a reader that found it stale and must not wait for the
  // CPUs to be compared.
  void Reanchor(std::unique_lock<std::mutex>& lock, bool withChecks = true);
  // When the next re-anchoring is due, after the last.
  std::int64_t NextIntervalNanoseconds() const { return discipline_.NextIntervalNanoseconds(); }

  // The verdict as it stands. A refusal also searches the kernel log, once, for the kernel's own
  // mark of the counter as unstable, to say it beside the refusal.
  const tscrate::ClockVerdict& Verdict() const { return verdict_; }
  void ExplainRefusal();

  // The library's thread, which runs the checks, cannot start (why: "cannot start a thread:
  // ..."): the CPUs' counters are never compared, and the counter is refused for it.
  void ThreadCannotStart(const std::string& why);

  // Who re-anchors: with anyone but the background the line never goes stale.
  void SetRefinement(tscrate::ClockRefinement refinement);
  tscrate::ClockRefinement Refinement() const { return refinement_; }

 private:
  double StartingRate();
  void Decide();
  void WatchPvclock(const PvclockTimeInfo* record);
  void RunPendingChecks(std::unique_lock<std::mutex>& lock);
  void ReadKernelClock();
  enum class SourceChange { None, Restarted, Refused };
  SourceChange FollowClockSource();
  bool CpuCameOnline();

  Host& host_;
  ClockDiscipline discipline_;
  ClockEvidence evidence_;
  tscrate::ClockVerdict verdict_;
  StartingRateOrigin startingOrigin_ = StartingRateOrigin::None;
  double startingUncertainty_ = ClockDiscipline::kUnknownRateUncertainty;
  std::vector<int> cpusSeen_;  // the CPUs the thread could run on, at the last look
  bool started_ = false;
  bool logSearched_ = false;
  bool kernelFigureRead_ = false;  // the kernel's figure, read once the clocks are running
  tscrate::ClockRefinement refinement_ = tscrate::ClockRefinement::Background;
};

}  // namespace engine
