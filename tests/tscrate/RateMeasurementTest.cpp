// The real machine's counter: plausibility only, never timing.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "ThreadCpus.h"
#include "tscrate/tscrate.h"
#include "tscrate/Platform.h"

namespace {

using namespace std::chrono_literals;

TEST(MeasureRate, EveryErrorHasItsOwnDescription) {
  using tscrate::MeasureError;
  std::set<std::string> seen;
  for (const MeasureError error :
       {MeasureError::None, MeasureError::InvalidWait, MeasureError::NoCounter,
        MeasureError::CannotPin, MeasureError::ClockWentBackwards, MeasureError::ClockStopped,
        MeasureError::TooBusy, MeasureError::Failed, MeasureError::InvalidArgument,
        MeasureError::ThreadMoved}) {
    const std::string text = tscrate::Describe(error);
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(seen.insert(text).second) << text;
  }
}

TEST(MeasureRateOnThisMachine, IsPlausibleAndLeavesTheAffinityAsItWas) {
  const std::vector<int> before = testing_support::ThreadCpus();
  ASSERT_FALSE(before.empty());

  const tscrate::RateResult result = tscrate::MeasureRate(100ms);

  EXPECT_EQ(testing_support::ThreadCpus(), before);
  if (result.Error == tscrate::MeasureError::TooBusy) {
    GTEST_SKIP() << "the machine is too busy for a precise measurement now";
  }
  ASSERT_TRUE(result) << tscrate::Describe(result.Error);
  // Every x86-64 counter of the last twenty years runs between these; aarch64's generic timer
  // at 1 MHz or more (tens of MHz in practice, 1 GHz from Armv8.6).
#if TSCRATE_X86_64
  EXPECT_GT(result.Value.Hz, 1.0e8);
#else
  EXPECT_GT(result.Value.Hz, 1.0e6);
#endif
  EXPECT_LT(result.Value.Hz, 1.0e10);
  EXPECT_GE(result.Value.UncertaintyHz, 0.0);
  EXPECT_LT(result.Value.UncertaintyHz, result.Value.Hz * 1.0e-4);
  EXPECT_GE(result.Value.SamplesUsed, 3);
  EXPECT_GE(result.Value.SamplesRejected, 0);
  EXPECT_GE(result.Value.Cpu, 0);
  EXPECT_EQ(result.Value.CpusSeen, std::vector<int>{result.Value.Cpu});

  // A clock from it: the counter read twice in order, and a second's whole cycles as their
  // nanoseconds at the measured rate.
  const std::optional<tscrate::CounterClock> clock = tscrate::CounterClock::FromRate(result.Value);
  ASSERT_TRUE(clock.has_value());
  const std::uint64_t first = tscrate::CounterClock::ReadFenced();
  const std::uint64_t second = tscrate::CounterClock::Read();
  EXPECT_LE(first, second);
  const auto oneSecond = static_cast<std::uint64_t>(result.Value.Hz);
  EXPECT_NEAR(static_cast<double>(clock->CyclesToNanoseconds(oneSecond)),
              static_cast<double>(oneSecond) / result.Value.Hz * 1.0e9, 1.0);
}

}  // namespace
