// The process's clocks on a machine that refuses the counter: each reads its own system clock,
// steady_clock CLOCK_MONOTONIC and system_clock CLOCK_REALTIME.

#include <gtest/gtest.h>

#include <cstdint>

#include "tscrate/Clock.h"
#include "tests/engine/MachineUnderTest.h"
#include "tests/engine/ScriptedHost.h"

namespace {

TEST(Clock, ARefusedCounterLeavesEachClockToItsOwnSystemClock) {
  // The process's clocks keep the machine under their first call for the program's life.
  static testing_support::ScriptedHost host;
  host.SetClockSource("hpet");
  host.NowNanoseconds = 5000000000;
  const testing_support::MachineUnderTest underCalls(host);
  ASSERT_FALSE(tscrate::ReadClockVerdict().Trusted);

  const std::int64_t monotonic = host.NowNanoseconds + host.MonotonicMinusSimulated;
  const std::int64_t steady = tscrate::steady_clock::now().time_since_epoch().count();
  EXPECT_GE(steady, monotonic);
  EXPECT_LT(steady, monotonic + 1000);
  const std::int64_t realtime =
      host.NowNanoseconds + host.MonotonicMinusSimulated + host.RealtimeMinusMonotonic;
  const std::int64_t system = tscrate::system_clock::now().time_since_epoch().count();
  EXPECT_GE(system, realtime);
  EXPECT_LT(system, realtime + 1000);
}

}  // namespace
