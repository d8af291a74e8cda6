// A real fault, injected: another thread changes the measuring thread's affinity in the middle of
// its wait, as `taskset -p` would. Needs two CPUs this process may use; run alone (RUN_SERIAL), so
// that the move disturbs no other test.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tscrate/tscrate.h"

namespace {

using namespace std::chrono_literals;

cpu_set_t Only(int cpu) {
  cpu_set_t set{};
  CPU_SET(static_cast<std::size_t>(cpu), &set);
  return set;
}

// Waits until thread tid is held on cpu alone: the measurement has pinned it.
bool AwaitHeld(pid_t tid, int cpu) {
  const cpu_set_t expected = Only(cpu);
  for (int i = 0; i < 2000; ++i) {
    cpu_set_t now{};
    if (sched_getaffinity(tid, sizeof now, &now) == 0 && CPU_EQUAL(&now, &expected)) {
      return true;
    }
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

struct Outcome {
  tscrate::RateResult Result;
  bool AffinityKept = false;
};

// Measures on a thread of its own (MeasureRateOn(first), or MeasureRate where it runs with
// unpinned measuring allowed), and moves that thread to second once it is held on first.
Outcome MeasureAndMove(bool on, int first, int second) {
  std::atomic<pid_t> tid{0};
  Outcome outcome;
  std::thread measuring([&] {
    cpu_set_t before{};
    sched_getaffinity(0, sizeof before, &before);
    if (!on) {
      const cpu_set_t start = Only(first);  // so that MeasureRate holds it on first
      sched_setaffinity(0, sizeof start, &start);
      sched_getaffinity(0, sizeof before, &before);
    }
    tid = gettid();
    tscrate::MeasureSettings settings;
    settings.AllowUnpinned = true;
    outcome.Result = on ? tscrate::MeasureRateOn(first, 5s) : tscrate::MeasureRate(5s, settings);
    cpu_set_t after{};
    sched_getaffinity(0, sizeof after, &after);
    outcome.AffinityKept = CPU_EQUAL(&before, &after);
  });
  while (tid == 0) {
    std::this_thread::yield();
  }
  if (on) {
    EXPECT_TRUE(AwaitHeld(tid, first));
  }
  std::this_thread::sleep_for(300ms);  // well into the wait
  const cpu_set_t moved = Only(second);
  EXPECT_EQ(sched_setaffinity(tid, sizeof moved, &moved), 0);
  measuring.join();
  return outcome;
}

TEST(MovedThread, AMeasurementWhoseThreadIsMovedFailsNamingBothCpus) {
  const std::vector<int> cpus = tscrate::AllowedCpus();
  if (cpus.size() < 2) {
    GTEST_SKIP() << "needs two CPUs this process may use; it may use " << cpus.size();
  }
  const int first = cpus[0];
  const int second = cpus[1];
  const std::string detail = "the thread ran on CPUs " + std::to_string(first) + " and " +
                             std::to_string(second) + " during the wait";
  for (const bool on : {true, false}) {
    const Outcome outcome = MeasureAndMove(on, first, second);
    EXPECT_EQ(outcome.Result.Error, tscrate::MeasureError::ThreadMoved)
        << (on ? "MeasureRateOn: " : "MeasureRate: ") << outcome.Result.Detail;
    EXPECT_EQ(outcome.Result.Detail, detail);
    if (on) {
      // MeasureRateOn moved the thread, so it gives the affinity back; MeasureRate found it held
      // on one CPU already and leaves what the outsider set.
      EXPECT_TRUE(outcome.AffinityKept);
    }
  }
}

}  // namespace
