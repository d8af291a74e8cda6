// cpufreq::steady_clock, cpufreq::system_clock and their control: the process's one published
// line, the lock and state of whoever re-anchors it, and the library's thread that does so.

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "cpufreq/Clock.h"
#include "cpufreq/CounterClock.h"
#include "engine/BootLog.h"
#include "engine/Calls.h"
#include "engine/ClockDiscipline.h"
#include "engine/ClockVerdict.h"
#include "engine/CounterOffset.h"
#include "engine/PvclockPage.h"
#include "engine/SourceReading.h"

namespace engine {

namespace {

using namespace std::chrono_literals;

// Read by every now(); written only by the holder of ClockControl's lock.
constinit PublishedClock processClock;

constexpr auto kFirstIntervals = 10ms;  // the first re-anchorings, while the rate settles
constexpr int kFirstRounds = 3;
constexpr auto kInterval = 50ms;
constexpr int kExpiryIntervals = 4;
constexpr int kOffsetRoundTrips = 2000;
constexpr std::int64_t kRateCheckSpanNanoseconds = 1000000000;
constexpr auto kShortMeasurement = 200us;

// The rate the processor declares for its counter, or 0: aarch64's CNTFRQ_EL0.
double DeclaredCounterHz() {
#if defined(__aarch64__)
  std::uint64_t hz = 0;
  asm volatile("mrs %0, cntfrq_el0" : "=r"(hz));
  return static_cast<double>(hz);
#else
  return 0;
#endif
}

CounterKind ThisProcessorsCounter() {
#if defined(__x86_64__)
  return CounterKind::TimeStampCounter;
#elif defined(__aarch64__)
  return CounterKind::GenericTimer;
#else
  return CounterKind::None;
#endif
}

struct ClockControl {
  std::mutex Mutex;
  std::condition_variable Wake;
  SystemTimeSources Sources;
  ClockDiscipline Discipline{Sources, processClock};
  ClockEvidence Evidence;
  cpufreq::ClockVerdict Verdict;
  std::string StartingSource;
  bool LogSearched = false;
  bool KernelFigureRead = false;  // the kernel's figure, read once the clocks are running
  cpufreq::ClockRefinement Refinement = cpufreq::ClockRefinement::Background;
  bool Started = false;
  bool ThreadRunning = false;
  std::uint64_t ThreadGeneration = 0;  // a thread of an older generation ends
};

ClockControl& Control();

void LockForFork() {
  Control().Mutex.lock();
}
void UnlockAfterFork() {
  Control().Mutex.unlock();
}
// The child has none of the parent's threads: its line goes stale and the next now() starts one.
void UnlockInChild() {
  ClockControl& control = Control();
  control.ThreadRunning = false;
  ++control.ThreadGeneration;
  control.Mutex.unlock();
}

ClockControl& Control() {
  // Never destroyed: a now() from another static's destructor, or the detached thread, may still
  // use it while the program exits.
  static ClockControl* const control = [] {
    auto* made = new ClockControl;
    pthread_atfork(LockForFork, UnlockAfterFork, UnlockInChild);
    return made;
  }();
  return *control;
}

// The best figure the machine gives at once: the hypervisor's conversion of the counter (a page
// already mapped), the processor's declaration, or else a short measurement. The perf page, the
// kernel's conversion under tsc, is read by the first re-anchoring instead: opening a perf event
// took up to 13 ms here, and the first now() must not wait for it.
double StartingRate(ClockControl& control) {
  if (control.Evidence.Pvclock && control.Evidence.ClockSource == "kvm-clock") {
    control.StartingSource = "pvclock";
    return static_cast<double>(PvclockRateHz(*control.Evidence.Pvclock));
  }
  if (const double declared = DeclaredCounterHz(); declared > 0) {
    control.StartingSource = "cntfrq";
    return declared;
  }
  // A short measurement against CLOCK_MONOTONIC.
  SystemTimeSources& sources = control.Sources;
  const std::uint64_t startCounter = sources.Counter();
  const std::int64_t start = sources.Monotonic();
  std::int64_t now = start;
  while (now - start < std::chrono::nanoseconds(kShortMeasurement).count()) {
    now = sources.Monotonic();
  }
  const std::uint64_t endCounter = sources.Counter();
  control.StartingSource = "measured";
  return static_cast<double>(endCounter - startCounter) / static_cast<double>(now - start) * 1.0e9;
}

void Decide(ClockControl& control) {
  const double rate = control.Discipline.LineRateHz();
  control.Verdict = DecideVerdict(control.Evidence);
  control.Verdict.RateHz = control.Verdict.Trusted ? rate : 0;
  control.Verdict.StartingRateSource = control.StartingSource;
  control.Verdict.LastDriftNanoseconds = control.Discipline.LastDriftNanoseconds();
}

// Under kvm-clock, the hypervisor rewrites its page when it changes the counter's scaling (a move
// to another host, an update): the line follows at once instead of at the next re-anchoring.
void WatchPvclock(ClockControl& control, const PvclockTimeInfo* record) {
  control.Discipline.Watch(&record->Version, [record] {
    const Readout<PvclockScaling> scaling = ReadPvclockScaling(*record);
    return scaling.Value ? static_cast<double>(PvclockRateHz(*scaling.Value)) : 0.0;
  });
}

void StartClocks(ClockControl& control) {
  SystemHost host;
  control.Evidence = ClockEvidence{};
  control.KernelFigureRead = false;
  control.Evidence.Counter = ThisProcessorsCounter();
  // Only what the verdict needs at once: the kernel's figure waits for the first re-anchoring
  // (RunPendingChecks), so that the first now() does not wait for the files it may come from.
  if (control.Evidence.Counter == CounterKind::TimeStampCounter) {
    control.Evidence.InvariantCounter = ReadCpuDeclarations(host).InvariantCounter;
    control.Evidence.ClockSource = ReadClockSource("/");
    if (control.Evidence.ClockSource == "kvm-clock") {
      if (const PvclockTimeInfo* record = VdsoPvclockRecord(); record != nullptr) {
        if (const Readout<PvclockScaling> page = ReadPvclockScaling(*record); page.Value) {
          control.Evidence.Pvclock = *page.Value;
        }
        WatchPvclock(control, record);
      }
    }
  } else if (control.Evidence.Counter == CounterKind::GenericTimer) {
    control.Evidence.ClockSource = ReadClockSource("/");
  }
  control.Started = true;
  Decide(control);
  if (!control.Verdict.Trusted) {
    control.Discipline.Fallback();
    return;
  }
  const double rate = StartingRate(control);
  if (control.StartingSource == "pvclock" || control.StartingSource == "cntfrq") {
    control.Evidence.KernelHz = rate;  // the kernel's own conversion is what to agree with
  }
  control.Evidence.CounterHz = rate;
  control.Discipline.SetExpiryIntervals(
      control.Refinement == cpufreq::ClockRefinement::Background ? kExpiryIntervals : 0);
  control.Discipline.Start(rate);
  Decide(control);
}

// The checks that take time, run once the line has settled; lock is held on entry and exit.
void RunPendingChecks(ClockControl& control, std::unique_lock<std::mutex>& lock) {
  if (!control.Evidence.Offsets) {
    lock.unlock();
    SystemHost host;
    std::vector<CpuPairOffset> pairs;
    const std::vector<int> cpus = host.Affinity();
    for (std::size_t i = 1; i < cpus.size(); ++i) {
      const cpufreq::OffsetResult result = MeasureOffset(host, cpus[0], cpus[i], kOffsetRoundTrips);
      if (result) {
        pairs.push_back(CpuPairOffset{cpus[0], cpus[i], result.Value});
      }
    }
    lock.lock();
    control.Evidence.Offsets = std::move(pairs);
  }
  if (control.Evidence.KernelHz == 0 && !control.KernelFigureRead) {
    // The kernel's own conversion where it publishes one (the perf page under tsc), else its
    // frequency figure.
    lock.unlock();
    SystemHost host;
    std::optional<long double> figure;
    if (control.Evidence.ClockSource == "tsc") {
      if (const Readout<PerfTimeScaling> perf = host.PerfPage(); perf.Value) {
        figure = PerfRateHz(*perf.Value);
      }
    }
    if (!figure) {
      figure = host.Context().KernelFrequencyHz;
    }
    lock.lock();
    control.KernelFigureRead = true;
    if (figure) {
      control.Evidence.KernelHz = static_cast<double>(*figure);
    }
  }
  if (control.Evidence.MeasuredHz == 0 &&
      control.Discipline.MeasuredSpanNanoseconds() >= kRateCheckSpanNanoseconds) {
    control.Evidence.MeasuredHz = control.Discipline.MeasuredRateHz();
  }
  Decide(control);
  if (!control.Verdict.Trusted) {
    control.Discipline.Fallback();
  }
}

void Reanchor(ClockControl& control, std::unique_lock<std::mutex>& lock) {
  if (!control.Verdict.Trusted) {
    return;
  }
  control.Discipline.Reanchor();
  if (!control.Verdict.Complete) {
    RunPendingChecks(control, lock);
  } else {
    control.Verdict.RateHz = control.Discipline.LineRateHz();
    control.Verdict.LastDriftNanoseconds = control.Discipline.LastDriftNanoseconds();
  }
}

void RunThread(std::uint64_t generation) {
  ClockControl& control = Control();
  std::unique_lock lock(control.Mutex);
  const auto ended = [&] {
    return control.ThreadGeneration != generation || !control.Verdict.Trusted;
  };
  for (int round = 0; !ended(); ++round) {
    control.Wake.wait_for(lock, round < kFirstRounds ? kFirstIntervals : kInterval, ended);
    if (ended()) {
      break;
    }
    try {
      Reanchor(control, lock);
    } catch (...) {
      // Memory ran out: the line runs on until the next round.
    }
  }
  if (control.ThreadGeneration == generation) {
    control.ThreadRunning = false;
  }
}

void StartThread(ClockControl& control) {
  if (control.ThreadRunning || !control.Verdict.Trusted ||
      control.Refinement != cpufreq::ClockRefinement::Background) {
    return;
  }
  std::thread(RunThread, control.ThreadGeneration).detach();
  control.ThreadRunning = true;
}

// The slow way of now(): a first line, or a new one for a stale line. False when nothing could be
// done (memory ran out, no thread), and now() reads clock_gettime.
bool Refresh() noexcept {
  try {
    ClockControl& control = Control();
    std::unique_lock lock(control.Mutex);
    if (!control.Started) {
      StartClocks(control);
    } else if (!processClock.Read([&] { return control.Sources.Counter(); }).Current) {
      Reanchor(control, lock);
    }
    StartThread(control);
    return processClock.Read([&] { return control.Sources.Counter(); }).Current;
  } catch (...) {
    return false;
  }
}

// The counter read after every earlier instruction has finished, so that a reading taken after
// another thread's (seen through memory) is later; what follows it is ordered by the published
// clock's reader.
[[gnu::always_inline]] inline std::uint64_t ReadAfterEarlier() noexcept {
  return cpufreq::CounterClock::ReadAfterEarlier();
}

// The counter as it is now, for relaxed_steady_clock.
[[gnu::always_inline]] inline std::uint64_t ReadRelaxed() noexcept {
  return cpufreq::CounterClock::Read();
}

// now()'s slow way: a first line, a stale one, a writer at work, or a line that is not counting.
// The reading after a new line where one was needed; not Current when none could be drawn.
ClockReading ReadSlowly() noexcept {
  ClockReading reading = processClock.Read(ReadAfterEarlier);
  if (!reading.Current && Refresh()) {
    reading = processClock.Read(ReadAfterEarlier);
  }
  return reading;
}

[[gnu::noinline]] std::int64_t MonotonicSlowly() noexcept {
  const ClockReading reading = ReadSlowly();
  return reading.Current && reading.Counting ? reading.MonotonicNanoseconds
                                             : MonotonicNanoseconds();
}

[[gnu::noinline]] std::int64_t RealtimeSlowly() noexcept {
  const ClockReading reading = ReadSlowly();
  return reading.Current && reading.Counting ? reading.MonotonicNanoseconds + reading.RealtimeOffset
                                             : RealtimeNanoseconds();
}

}  // namespace

}  // namespace engine

namespace cpufreq {

steady_clock::time_point steady_clock::now() noexcept {
  std::int64_t nanoseconds = 0;
  std::int64_t unused = 0;
  if (engine::processClock.TryRead<false>(engine::ReadAfterEarlier, nanoseconds, unused))
      [[likely]] {
    return time_point(duration(nanoseconds));
  }
  return time_point(duration(engine::MonotonicSlowly()));
}

steady_clock::time_point relaxed_steady_clock::now() noexcept {
  std::int64_t nanoseconds = 0;
  std::int64_t unused = 0;
  if (engine::processClock.TryRead<false>(engine::ReadRelaxed, nanoseconds, unused)) [[likely]] {
    return time_point(duration(nanoseconds));
  }
  return time_point(duration(engine::MonotonicSlowly()));
}

system_clock::time_point system_clock::now() noexcept {
  std::int64_t nanoseconds = 0;
  std::int64_t offset = 0;
  if (engine::processClock.TryRead<true>(engine::ReadAfterEarlier, nanoseconds, offset))
      [[likely]] {
    return time_point(duration(nanoseconds + offset));
  }
  return time_point(duration(engine::RealtimeSlowly()));
}

ClockVerdict ReadClockVerdict() noexcept {
  try {
    engine::Refresh();
    engine::ClockControl& control = engine::Control();
    std::lock_guard lock(control.Mutex);
    if (!control.Verdict.Trusted && !control.LogSearched) {
      control.LogSearched = true;
      engine::SystemHost host;
      if (const auto log = host.KernelLog(); log.Value) {
        control.Evidence.UnstableMark = engine::UnstableMarkIn(*log.Value);
        engine::Decide(control);
      }
    }
    return control.Verdict;
  } catch (...) {
    return ClockVerdict{};
  }
}

void SetClockRefinement(ClockRefinement refinement) noexcept {
  try {
    engine::ClockControl& control = engine::Control();
    std::lock_guard lock(control.Mutex);
    control.Refinement = refinement;
    if (refinement != ClockRefinement::Background) {
      ++control.ThreadGeneration;
      control.ThreadRunning = false;
      control.Wake.notify_all();
    }
    control.Discipline.SetExpiryIntervals(
        refinement == ClockRefinement::Background ? engine::kExpiryIntervals : 0);
    if (control.Started && control.Verdict.Trusted) {
      control.Discipline.Reanchor();  // publishes the line's new expiry
    }
  } catch (...) {
    // Only memory running out ends here; the refinement stays as it was.
  }
}

void RefineClock() noexcept {
  try {
    engine::ClockControl& control = engine::Control();
    std::unique_lock lock(control.Mutex);
    if (!control.Started) {
      engine::StartClocks(control);
      return;
    }
    engine::Reanchor(control, lock);
  } catch (...) {
    // Memory ran out: the line runs on.
  }
}

}  // namespace cpufreq
