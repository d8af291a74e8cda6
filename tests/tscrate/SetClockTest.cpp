// A real fault, injected: the system clock is set, a millisecond forward and then back, as
// settimeofday or a time daemon would. Needs CAP_SYS_TIME; the clock is put back on every way out
// of the test. Run alone (RUN_SERIAL), so that the setting disturbs no other test.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "tscrate/tscrate.h"

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kMillisecond = 1000000;

std::int64_t Realtime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Sets CLOCK_REALTIME this many nanoseconds from where it is; puts back what it set when it goes.
class ClockSetter {
 public:
  ClockSetter() = default;
  ClockSetter(const ClockSetter&) = delete;
  ClockSetter& operator=(const ClockSetter&) = delete;
  ~ClockSetter() {
    if (moved_ != 0) {
      Move(-moved_);
    }
  }

  bool Move(std::int64_t nanoseconds) {
    const std::int64_t to = Realtime() + nanoseconds;
    const timespec target{static_cast<time_t>(to / 1000000000), static_cast<long>(to % 1000000000)};
    if (clock_settime(CLOCK_REALTIME, &target) != 0) {
      return false;
    }
    moved_ += nanoseconds;
    return true;
  }

 private:
  std::int64_t moved_ = 0;
};

// system_clock minus CLOCK_REALTIME, the clock read between two readings of ours.
std::int64_t SystemClockError() {
  const std::int64_t before = tscrate::system_clock::now().time_since_epoch().count();
  const std::int64_t real = Realtime();
  const std::int64_t after = tscrate::system_clock::now().time_since_epoch().count();
  return before + (after - before) / 2 - real;
}

// system_clock follows a setting of the system clock, forward and back, at a re-anchoring of the
// library's thread; steady_clock goes on as if nothing happened.
TEST(SetClock, SystemClockFollowsAndSteadyClockDoesNot) {
  if (!tscrate::ReadClockVerdict().Trusted) {
    GTEST_SKIP() << "the counter is not trusted here: both clocks are clock_gettime";
  }
  ClockSetter setter;
  if (!setter.Move(0)) {
    GTEST_SKIP() << "the system clock cannot be set here (needs CAP_SYS_TIME)";
  }
  for (const std::int64_t step : {kMillisecond, -kMillisecond}) {
    const tscrate::steady_clock::time_point steadyBefore = tscrate::steady_clock::now();
    const auto monotonicBefore = std::chrono::steady_clock::now();
    ASSERT_TRUE(setter.Move(step));
    // The thread re-anchors every 50 ms; the deadline only keeps a failing test from hanging.
    bool followed = false;
    for (int poll = 0; poll < 5000 && !followed; ++poll) {
      followed = std::llabs(SystemClockError()) < kMillisecond / 10;
      if (!followed) {
        std::this_thread::sleep_for(1ms);
      }
    }
    EXPECT_TRUE(followed) << "system_clock is " << SystemClockError()
                          << " ns from CLOCK_REALTIME after it was set by " << step << " ns";
    const auto steadyPassed = tscrate::steady_clock::now() - steadyBefore;
    const auto monotonicPassed = std::chrono::steady_clock::now() - monotonicBefore;
    EXPECT_GE(steadyPassed.count(), 0);
    EXPECT_LT(std::chrono::abs(steadyPassed - monotonicPassed), 1ms)
        << "steady_clock moved with the system clock";
  }
}

}  // namespace
