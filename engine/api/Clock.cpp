// tscrate::steady_clock, relaxed_steady_clock and system_clock, and their control: the process's
// one published line, the lock around the clocks' keeper, the fork handlers, and the library's
// thread that re-anchors the line. What the clocks decide and do is the keeper's (ClockKeeper.h).

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "tscrate/Clock.h"
#include "tscrate/CounterClock.h"
#include "tscrate/Platform.h"
#include "engine/base/FailureBoundary.h"
#include "engine/base/MeasureFailure.h"
#include "engine/clocks/ClockKeeper.h"

namespace engine {

namespace {

// Read by every now(); written only by the holder of ClockControl's lock.
constinit PublishedClock processClock;

struct ClockControl {
  std::mutex Mutex;
  std::condition_variable Wake;
  ClockKeeper Keeper{TheMachine(), processClock};
  bool ThreadRunning = false;
  // Moves on whenever a reader re-anchored the line, so that the thread plans its next wait anew.
  std::uint64_t ReaderReanchorings = 0;
  std::uint64_t ThreadGeneration = 0;  // a thread of an older generation ends
};

ClockControl& Control();

// Windows has no fork: a new process starts from nothing.
#if !TSCRATE_WINDOWS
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
#endif

ClockControl& Control() {
  // Never destroyed: a now() from another static's destructor, or the detached thread, may still
  // use it while the program exits.
  static ClockControl* const control = [] {
    auto* made = new ClockControl;
#if !TSCRATE_WINDOWS
    pthread_atfork(LockForFork, UnlockAfterFork, UnlockInChild);
#endif
    return made;
  }();
  return *control;
}

void RunThread(std::uint64_t generation) {
  ClockControl& control = Control();
  std::unique_lock lock(control.Mutex);
  const auto ended = [&] {
    return control.ThreadGeneration != generation || !control.Keeper.Verdict().Trusted;
  };
  // The keeper plans each re-anchoring: soon after a start or a switch of the kernel's clock
  // source, then every 50 ms.
  while (!ended()) {
    const std::uint64_t seen = control.ReaderReanchorings;
    if (control.Wake.wait_for(lock,
                              std::chrono::nanoseconds(control.Keeper.NextIntervalNanoseconds()),
                              [&] { return ended() || control.ReaderReanchorings != seen; })) {
      if (ended()) {
        break;
      }
      continue;  // a reader re-anchored: the wait starts again from its plan
    }
    // Should memory run out, the line runs on until the next round.
    NothingWhenThrown([&] { control.Keeper.Reanchor(lock); });
  }
  if (control.ThreadGeneration == generation) {
    control.ThreadRunning = false;
  }
}

void StartThread(ClockControl& control) {
  if (control.ThreadRunning || !control.Keeper.Verdict().Trusted ||
      control.Keeper.Refinement() != tscrate::ClockRefinement::Background) {
    return;
  }
  try {
    std::thread(RunThread, control.ThreadGeneration).detach();
  } catch (const std::system_error& error) {
    // The process may start no thread (its limit of threads or of memory), so the checks the
    // thread runs never can: the counter is refused, saying why, and the clocks read
    // clock_gettime.
    control.Keeper.ThreadCannotStart(ThreadStartFailure(error).what());
    return;
  }
  control.ThreadRunning = true;
}

// The counter read after every earlier instruction has finished, so that a reading taken after
// another thread's (seen through memory) is later; what follows it is ordered by the published
// clock's reader.
[[gnu::always_inline]] inline std::uint64_t ReadAfterEarlier() noexcept {
  return tscrate::CounterClock::ReadAfterEarlier();
}

// The counter as it is now, for relaxed_steady_clock.
[[gnu::always_inline]] inline std::uint64_t ReadRelaxed() noexcept {
  return tscrate::CounterClock::Read();
}

// The slow way of now(): a first line, or a new one for a stale line. False when nothing could be
// done (memory ran out, no thread), and now() reads the system's clock; true when a line was
// drawn, which may be stale again by the time its reader reads it (CurrentReading).
bool Refresh() noexcept {
  return NothingWhenThrown([] {
    ClockControl& control = Control();
    std::unique_lock lock(control.Mutex);
    if (!control.Keeper.Started()) {
      control.Keeper.Start();
    } else if (!processClock.Read(ReadAfterEarlier).Current) {
      control.Keeper.Reanchor(lock, false);
      ++control.ReaderReanchorings;
      control.Wake.notify_all();
    }
    StartThread(control);
    return true;
  });
}

// now()'s slow way: a first line, a stale one, a writer at work, or a line that is not counting.
// The reading after a new line where one was needed; not Current when none could be drawn.
ClockReading ReadSlowly() noexcept {
  return CurrentReading([] { return processClock.Read(ReadAfterEarlier); }, Refresh);
}

[[gnu::noinline]] std::int64_t MonotonicSlowly() noexcept {
  const ClockReading reading = ReadSlowly();
  return SteadyNanoseconds(
      reading, reading.Current && reading.Counting ? 0 : TheMachine().MonotonicNanoseconds());
}

[[gnu::noinline]] std::int64_t RealtimeSlowly() noexcept {
  const ClockReading reading = ReadSlowly();
  return RealtimeNanoseconds(
      reading, reading.Current && reading.Counting ? 0 : TheMachine().RealtimeNanoseconds());
}

}  // namespace

}  // namespace engine

namespace tscrate {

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
  return engine::NothingWhenThrown([] {
    engine::Refresh();
    engine::ClockControl& control = engine::Control();
    std::lock_guard lock(control.Mutex);
    control.Keeper.ExplainRefusal();
    return control.Keeper.Verdict();
  });
}

// Should memory run out, the refinement stays as it was.
void SetClockRefinement(ClockRefinement refinement) noexcept {
  engine::NothingWhenThrown([refinement] {
    engine::ClockControl& control = engine::Control();
    std::lock_guard lock(control.Mutex);
    if (refinement != ClockRefinement::Background) {
      ++control.ThreadGeneration;
      control.ThreadRunning = false;
      control.Wake.notify_all();
    }
    control.Keeper.SetRefinement(refinement);
  });
}

// Should memory run out, the line runs on.
void RefineClock() noexcept {
  engine::NothingWhenThrown([] {
    engine::ClockControl& control = engine::Control();
    std::unique_lock lock(control.Mutex);
    if (!control.Keeper.Started()) {
      control.Keeper.Start();
      return;
    }
    control.Keeper.Reanchor(lock);
  });
}

}  // namespace tscrate
