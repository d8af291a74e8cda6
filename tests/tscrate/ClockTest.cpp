// tscrate::steady_clock, relaxed_steady_clock and system_clock through the public header:
// std::chrono clocks, plausible on this machine, in order across CPUs and while re-anchored. No
// figure here is timed: real clocks get plausibility checks only.

#include <gtest/gtest.h>

#include <tscrate/tscrate.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <thread>
#include <type_traits>
#include <vector>

#include "ThreadCpus.h"

namespace {

using namespace std::chrono_literals;

static_assert(std::chrono::is_clock_v<tscrate::steady_clock>);
static_assert(std::chrono::is_clock_v<tscrate::system_clock>);
static_assert(std::chrono::is_clock_v<tscrate::relaxed_steady_clock>);
static_assert(tscrate::steady_clock::is_steady);
static_assert(
    std::is_same_v<tscrate::relaxed_steady_clock::time_point, tscrate::steady_clock::time_point>);
static_assert(std::is_same_v<tscrate::system_clock::time_point::clock, std::chrono::system_clock>);

// Each clock's traits, as a program relies on them: steadiness, tick, representation, and the clock
// whose timeline (and so whose epoch) its time points share.
struct Traits {
  const char* Name;
  bool Steady;
  std::intmax_t PeriodNum;
  std::intmax_t PeriodDen;
  bool SignedSixtyFourBitRep;
  const char* TimelineOf;

  bool operator==(const Traits&) const = default;
};

template <typename Clock>
const char* TimelineOf() {
  using Timeline = typename Clock::time_point::clock;
  if constexpr (std::is_same_v<Timeline, tscrate::steady_clock>) {
    return "tscrate::steady_clock";
  } else if constexpr (std::is_same_v<Timeline, std::chrono::system_clock>) {
    return "std::chrono::system_clock";
  } else {
    return "another clock";
  }
}

template <typename Clock>
Traits TraitsOf(const char* name) {
  return Traits{name,
                Clock::is_steady,
                Clock::period::num,
                Clock::period::den,
                std::is_same_v<typename Clock::rep, std::int64_t> &&
                    std::is_same_v<typename Clock::duration::rep, typename Clock::rep>,
                TimelineOf<Clock>()};
}

void PrintTo(const Traits& t, std::ostream* out) {
  *out << t.Name << ": steady " << t.Steady << ", period " << t.PeriodNum << "/" << t.PeriodDen
       << ", int64 rep " << t.SignedSixtyFourBitRep << ", timeline of " << t.TimelineOf;
}

TEST(Clock, TraitsAreAsTheHeaderPromises) {
  const std::vector<Traits> expected = {
      {"steady_clock", true, 1, 1000000000, true, "tscrate::steady_clock"},
      {"relaxed_steady_clock", true, 1, 1000000000, true, "tscrate::steady_clock"},
      {"system_clock", false, 1, 1000000000, true, "std::chrono::system_clock"},
  };
  const std::vector<Traits> actual = {
      TraitsOf<tscrate::steady_clock>("steady_clock"),
      TraitsOf<tscrate::relaxed_steady_clock>("relaxed_steady_clock"),
      TraitsOf<tscrate::system_clock>("system_clock"),
  };
  EXPECT_EQ(actual, expected);
  // system_clock's epoch is the Unix epoch, in whole seconds both ways.
  EXPECT_EQ(tscrate::system_clock::from_time_t(0).time_since_epoch().count(), 0);
  EXPECT_EQ(tscrate::system_clock::from_time_t(86400).time_since_epoch(), std::chrono::hours(24));
  EXPECT_EQ(tscrate::system_clock::to_time_t(tscrate::system_clock::from_time_t(1700000000)),
            1700000000);
  EXPECT_EQ(tscrate::system_clock::to_time_t(tscrate::system_clock::time_point(1999999999ns)), 1);
}

// Far wider than any error of the clocks: a clock this far off is not following the system's.
constexpr auto kPlausible = 10ms;

template <typename Duration>
Duration Distance(Duration a, Duration b) {
  return a > b ? a - b : b - a;
}

TEST(Clock, ReadsTheSystemsTimelines) {
  const auto steadyBefore = std::chrono::steady_clock::now().time_since_epoch();
  const auto steady = tscrate::steady_clock::now().time_since_epoch();
  const auto steadyAfter = std::chrono::steady_clock::now().time_since_epoch();
  // Between the two readings around it, however long the first now() takes to start the clocks.
  EXPECT_GT(steady, steadyBefore - kPlausible);
  EXPECT_LT(steady, steadyAfter + kPlausible);
  EXPECT_LT(Distance(tscrate::relaxed_steady_clock::now().time_since_epoch(), steady), kPlausible);

  const std::chrono::system_clock::time_point system = tscrate::system_clock::now();
  EXPECT_LT(Distance<std::chrono::nanoseconds>(system.time_since_epoch(),
                                               std::chrono::system_clock::now().time_since_epoch()),
            kPlausible);
  const std::time_t seconds = tscrate::system_clock::to_time_t(system);
  EXPECT_EQ(tscrate::system_clock::from_time_t(seconds).time_since_epoch(),
            std::chrono::seconds(seconds));
}

TEST(Clock, VerdictGivesItsChecks) {
  const tscrate::ClockVerdict verdict = tscrate::ReadClockVerdict();
  ASSERT_FALSE(verdict.Checks.empty());
  bool allPassed = true;
  for (const tscrate::ClockCheck& check : verdict.Checks) {
    EXPECT_FALSE(check.Key.empty());
    EXPECT_FALSE(check.Detail.empty());
    allPassed = allPassed && check.Passed;
  }
  EXPECT_EQ(verdict.Trusted, allPassed);
  if (verdict.Trusted) {
    EXPECT_GE(verdict.RateHz, tscrate::CounterClock::kSlowestRateHz);
    EXPECT_LE(verdict.RateHz, tscrate::CounterClock::kFastestRateHz);
    EXPECT_FALSE(verdict.StartingRateSource.empty());
  } else {
    EXPECT_TRUE(verdict.Complete) << "a refusal is final";
  }
}

bool Pin(int cpu) {
  return testing_support::HoldThreadOn({cpu});
}

// Two threads on two CPUs hand a token back and forth; each reads the clock when the token
// arrives and before it hands it on, so the readings have a known order, which the clock keeps.
TEST(Clock, TokenPassedBetweenTwoCpusSeesTimeInOrder) {
  const std::vector<int> cpus = tscrate::AllowedCpus();
  if (cpus.size() < 2) {
    GTEST_SKIP() << "needs two CPUs";
  }
  constexpr int kHandOffs = 20000;
  std::atomic<int> turn{0};
  std::atomic<std::int64_t> last{0};
  std::atomic<int> outOfOrder{0};
  std::atomic<bool> pinned{true};
  const auto player = [&](int cpu, int parity) {
    pinned = Pin(cpu) && pinned;
    for (int hand = parity; hand < kHandOffs; hand += 2) {
      while (turn.load(std::memory_order_acquire) != hand) {
      }
      const std::int64_t now = tscrate::steady_clock::now().time_since_epoch().count();
      if (now < last.load(std::memory_order_relaxed)) {
        outOfOrder.fetch_add(1, std::memory_order_relaxed);
      }
      last.store(now, std::memory_order_relaxed);
      turn.store(hand + 1, std::memory_order_release);
    }
  };
  std::thread first(player, cpus[0], 0);
  std::thread second(player, cpus[1], 1);
  first.join();
  second.join();
  if (!pinned) {
    GTEST_SKIP() << "the threads could not be held on two CPUs";
  }
  EXPECT_EQ(outOfOrder.load(), 0);
}

// Readers on every CPU while the program re-anchors as fast as it can: no reader sees its clock
// go back, whichever line it read, with either clock or both mixed on one thread.
TEST(Clock, ReadersNeverGoBackWhileReanchored) {
  std::atomic<bool> stop{false};
  std::atomic<int> backwards{0};
  const auto reader = [&](int which) {
    const auto read = [which](long i) {
      const bool relaxed = which == 1 || (which == 2 && i % 2 == 0);
      return relaxed ? tscrate::relaxed_steady_clock::now() : tscrate::steady_clock::now();
    };
    auto previous = read(0);
    for (long i = 1; !stop.load(std::memory_order_relaxed); ++i) {
      const auto now = read(i);
      if (now < previous) {
        backwards.fetch_add(1, std::memory_order_relaxed);
      }
      previous = now;
    }
  };
  std::thread steady(reader, 0);
  std::thread relaxed(reader, 1);
  std::thread mixed(reader, 2);
  for (int round = 0; round < 2000; ++round) {
    tscrate::RefineClock();
  }
  stop = true;
  steady.join();
  relaxed.join();
  mixed.join();
  EXPECT_EQ(backwards.load(), 0);
}

// The program drives the clocks itself, or nobody does; either way they read on.
TEST(Clock, RefinementCanBeTakenOverAndGivenBack) {
  const auto before = tscrate::steady_clock::now();
  tscrate::SetClockRefinement(tscrate::ClockRefinement::Caller);
  tscrate::RefineClock();
  const auto driven = tscrate::steady_clock::now();
  tscrate::SetClockRefinement(tscrate::ClockRefinement::Off);
  const auto off = tscrate::steady_clock::now();
  tscrate::SetClockRefinement(tscrate::ClockRefinement::Background);
  const auto after = tscrate::steady_clock::now();
  EXPECT_LE(before, driven);
  EXPECT_LE(driven, off);
  EXPECT_LE(off, after);
  EXPECT_LT(Distance<std::chrono::nanoseconds>(after.time_since_epoch(),
                                               std::chrono::steady_clock::now().time_since_epoch()),
            kPlausible);
}

}  // namespace
