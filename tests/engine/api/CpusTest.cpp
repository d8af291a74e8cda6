/*
 * Checks the offset between two CPUs' counters and the rate measured on one CPU against values the
 * script fixes beforehand. The offset tests shape the trips through the host's delays, offsets and
 * failures; the rate tests look at the hold the host is left with, since the thread must not stay
 * held after the call.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tscrate/Cpus.h"
#include "tests/engine/MachineUnderTest.h"
#include "tests/engine/ScriptedHost.h"

namespace {

using tscrate::MeasureError;
using namespace std::chrono_literals;
using testing_support::ScriptedHost;

TEST(MeasureOffset, BoundsTheOffsetFromTheTripsOrNamesTheCpuThatCannotBeHeld) {
  ScriptedHost host;
  host.OffsetCycles = {{1, 250}};
  host.Delays = {{600, 600}, {100, 900}, {800, 150}};
  host.Failing = {3};
  const tscrate::OffsetResult bounded =
      testing_support::On(host, [&] { return tscrate::MeasureOffset(0, 1, 30); });
  ASSERT_TRUE(bounded) << bounded.Detail;
  // Trip i: SeenSecond - AnsweredFirst = offset - back, SeenSecond - SentFirst = offset + there.
  EXPECT_EQ(bounded.Value.LowerCycles, 250 - 150);
  // The three kinds of trip give lower bounds of -350, -650 and 100 and upper bounds of 850, 350
  // and 1050; the highest lower bound and the lowest upper bound remain.
  EXPECT_EQ(bounded.Value.UpperCycles, 250 + 100);
  // The delays add up to 1200, 1000 and 950.
  EXPECT_EQ(bounded.Value.FastestRoundTripCycles, 950);
  EXPECT_EQ(bounded.Value.RoundTrips, 30);

  const tscrate::OffsetResult failed =
      testing_support::On(host, [&] { return tscrate::MeasureOffset(0, 3, 30); });
  EXPECT_EQ(failed.Error, MeasureError::CannotPin);
  EXPECT_EQ(failed.Detail, "the thread could not be held on CPU 3");
  EXPECT_EQ(testing_support::On(host, [&] { return tscrate::MeasureOffset(0, 1, 0); }).Error,
            MeasureError::InvalidArgument);
}

TEST(OffsetExchange, ASideThatLeftItsCpuFailsTheExchange) {
  ScriptedHost host;
  // Applies to exchanges whose second CPU is 3, so the one between 0 and 1 still succeeds.
  host.SecondRunsOn[3] = 0;
  EXPECT_TRUE(testing_support::On(host, [&] { return tscrate::MeasureOffset(0, 1, 10); }));
  const tscrate::OffsetResult moved =
      testing_support::On(host, [&] { return tscrate::MeasureOffset(0, 3, 10); });
  EXPECT_EQ(moved.Error, MeasureError::ThreadMoved);
  EXPECT_EQ(moved.Detail, "the thread held on CPU 3 ran on CPU 0 during the exchange");
}

TEST(MeasureRateOn, MovesTheThreadThereAndGivesTheAffinityBack) {
  ScriptedHost host;
  // A result of 2 GHz rather than the default 3 shows that the thread was moved before the counter
  // was read.
  host.CyclesPerNanosecondOn = {{3, 2}};
  const tscrate::RateResult result =
      testing_support::On(host, [&] { return tscrate::MeasureRateOn(3, 1ms); });
  ASSERT_TRUE(result) << result.Detail;
  EXPECT_EQ(result.Value.Cpu, 3);
  EXPECT_NEAR(result.Value.Hz, 2.0e9, 1.0e-3);
  EXPECT_EQ(host.Moves, std::vector<int>{3});
  EXPECT_FALSE(host.Pinned);
  // Cpus holds three CPUs, so SetAffinity counts giving them back as a restore, not as a move.
  EXPECT_EQ(host.RestoreCalls, 1);
}

TEST(MeasureRateOn, ACpuTheThreadCannotReachIsNamed) {
  ScriptedHost host;
  host.Refused = {3};
  for (const int cpu : {3, 7}) {  // refused, and not one the process may use
    const tscrate::RateResult result =
        testing_support::On(host, [&] { return tscrate::MeasureRateOn(cpu, 1ms); });
    EXPECT_EQ(result.Error, MeasureError::CannotPin) << cpu;
    EXPECT_EQ(result.Detail, "the thread could not be moved to CPU " + std::to_string(cpu));
    EXPECT_FALSE(host.Pinned);
  }
}

}  // namespace
