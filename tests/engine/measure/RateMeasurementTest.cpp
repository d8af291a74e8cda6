#include <gtest/gtest.h>

#include <sched.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>

#include "cpufreq/Platform.h"
#include "engine/base/MeasureFailure.h"
#include "engine/machine/RealMachine.h"
#include "engine/measure/RateMeasurement.h"
#include "tests/engine/ScriptedHost.h"

namespace {

using engine::kFirstPassBrackets;
using engine::MeasuredRate;
using engine::MeasureRate;
using testing_support::ScriptedHost;

constexpr long double kWaitSeconds = 0.01L;
constexpr long double kScriptedHz = 3.0e9L;  // 3 cycles per simulated nanosecond
// On undisturbed scripted counters a bracket is three reads of 10 ns; the first bracket's clock
// read starts the wait and the first at or past its end closes it.
constexpr std::int64_t kBracketNanoseconds = 30;
constexpr std::int64_t kBrackets = (10'000'000 + kBracketNanoseconds - 1) / kBracketNanoseconds + 1;

long double LastPlaces(long double value, int places) {
  return std::abs(value) * std::numeric_limits<long double>::epsilon() * places;
}

TEST(RateMeasurement, StraightLineGivesItsRateToTheLastPlaces) {
  ScriptedHost counters;
  const MeasuredRate result = MeasureRate(counters, kWaitSeconds);

  EXPECT_LE(std::abs(result.FrequencyHz - kScriptedHz), LastPlaces(kScriptedHz, 4));
  EXPECT_LE(result.UncertaintyHz, LastPlaces(kScriptedHz, 4));
  EXPECT_EQ(result.SamplesUsed, kBrackets);  // every bracket of the wait is a sample
  EXPECT_EQ(result.SamplesRejected, 0);
  EXPECT_EQ(result.NarrowestBracketCycles, 60.0L);  // two reads of 10 ns at 3 cycles per ns
  EXPECT_EQ(result.GateCycles, 120.0L);
  EXPECT_EQ(result.PinnedCpu, 1);
  EXPECT_EQ(counters.PinCalls, 1);
  EXPECT_EQ(counters.RestoreCalls, 1);
}

struct Disturbance {
  const char* what;
  std::map<int, std::int64_t> stalls;  // bracket -> nanoseconds its clock read stalls
  // bracket -> nanoseconds its closing counter read waits after the clock read; the same as the
  // stall before it puts the clock read at the bracket's middle
  std::map<int, std::int64_t> stallsAfter;
  std::int64_t skipped;
};

// Test names show the case by its name rather than its bytes.
void PrintTo(const Disturbance& row, std::ostream* out) {
  *out << row.what;
}

class GateTest : public ::testing::TestWithParam<Disturbance> {};

// A stall inside a bracket puts its clock read late against the bracket's middle; kept, the
// bracket would bend the line by far more than the last places of the rate. A bracket widened
// evenly on both sides of its clock read is kept up to the gate and lies on the line: a sample's
// counter value is its bracket's middle.
TEST_P(GateTest, SkipsWideBracketsAndCountsThem) {
  ScriptedHost counters;
  counters.StalledBrackets = GetParam().stalls;
  counters.StalledAfterClock = GetParam().stallsAfter;
  const MeasuredRate result = MeasureRate(counters, kWaitSeconds);

  EXPECT_EQ(result.SamplesRejected, GetParam().skipped) << GetParam().what;
  EXPECT_LE(std::abs(result.FrequencyHz - kScriptedHz), LastPlaces(kScriptedHz, 4))
      << GetParam().what;
  EXPECT_EQ(result.NarrowestBracketCycles, 60.0L) << GetParam().what;
  EXPECT_EQ(result.GateCycles, 120.0L) << GetParam().what;
}

TEST(RateMeasurement, CounterThatWrapsAroundDuringTheWaitKeepsItsRate) {
  ScriptedHost counters;
  counters.CounterOrigin = std::numeric_limits<std::uint64_t>::max() - 1'000'000;
  const MeasuredRate result = MeasureRate(counters, kWaitSeconds);
  EXPECT_LE(std::abs(result.FrequencyHz - kScriptedHz), LastPlaces(kScriptedHz, 4));
  EXPECT_EQ(result.SamplesRejected, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Disturbances, GateTest,
    ::testing::Values(Disturbance{"none", {}, {}, 0},
                      Disturbance{"in the first pass", {{10, 1000}}, {}, 1},
                      Disturbance{"the first bracket", {{0, 1000}}, {}, 1},
                      Disturbance{"after the first pass", {{100000, 1000}}, {}, 1},
                      // 21 ns of stall make the bracket 123 cycles wide, just over the gate.
                      Disturbance{"just over the gate", {{5000, 21}}, {}, 1},
                      Disturbance{"several", {{3, 21}, {5000, 400}, {200000, 1000000}}, {}, 3},
                      // 10 ns on each side: 120 cycles, as wide as the gate.
                      Disturbance{"exactly at the gate", {{5000, 10}}, {{5000, 10}}, 0},
                      Disturbance{"kept brackets of several widths read at their middles",
                                  {{3, 2}, {40, 5}, {5000, 10}, {100000, 7}, {300000, 1}},
                                  {{3, 2}, {40, 5}, {5000, 10}, {100000, 7}, {300000, 1}},
                                  0}));

// The gate is twice the narrowest bracket of the first pass, the wait's first bracket included.
TEST(RateMeasurement, TheFirstBracketCountsForTheGate) {
  ScriptedHost counters;
  // Every first-pass bracket but the first 90 cycles wide, its clock read at its middle.
  for (int b = 1; b < kFirstPassBrackets; ++b) {
    counters.StalledBrackets[b] = 5;
    counters.StalledAfterClock[b] = 5;
  }
  const MeasuredRate result = MeasureRate(counters, kWaitSeconds);
  EXPECT_EQ(result.GateCycles, 120.0L);
  EXPECT_EQ(result.SamplesRejected, 0);
  EXPECT_LE(std::abs(result.FrequencyHz - kScriptedHz), LastPlaces(kScriptedHz, 4));
}

TEST(RateMeasurement, GateIsTwiceTheFirstPassNarrowestAndKeptBracketsWidenTheUncertainty) {
  ScriptedHost counters;
  // Every first-pass bracket 90 cycles wide: the gate is 180 cycles.
  for (int b = 0; b < kFirstPassBrackets; ++b) {
    counters.StalledBrackets[b] = 10;
  }
  counters.StalledBrackets[1000] = 30;  // 150 cycles: kept, its clock read 15 ns late
  counters.StalledBrackets[2000] = 50;  // 210 cycles: skipped
  const MeasuredRate result = MeasureRate(counters, kWaitSeconds);

  EXPECT_EQ(result.GateCycles, 180.0L);
  EXPECT_EQ(result.NarrowestBracketCycles, 60.0L);
  EXPECT_EQ(result.SamplesRejected, 1);
  // The kept late reads tilt the line a little, and the uncertainty says by how much.
  EXPECT_GT(result.UncertaintyHz, 0.0L);
  EXPECT_NE(result.FrequencyHz, kScriptedHz);
  EXPECT_LE(std::abs(result.FrequencyHz - kScriptedHz), 3 * result.UncertaintyHz);
}

struct Failure {
  const char* what;
  long double waitSeconds;
  int stallFrom;  // brackets from this one on stall 1 us
  std::int64_t clockStopsAt;
  cpufreq::MeasureError reason;
};

// Test names show the case by its name rather than its bytes.
void PrintTo(const Failure& row, std::ostream* out) {
  *out << row.what;
}

class FailureTest : public ::testing::TestWithParam<Failure> {};

TEST_P(FailureTest, EndsWithAnErrorAndRestoresTheAffinity) {
  ScriptedHost counters;
  counters.StallFromBracket = GetParam().stallFrom;
  counters.StallFromNanoseconds = 1000;
  counters.ClockStopsAtNanoseconds = GetParam().clockStopsAt;
  try {
    MeasureRate(counters, GetParam().waitSeconds);
    ADD_FAILURE() << GetParam().what << ": no failure";
  } catch (const engine::MeasureFailure& failure) {
    EXPECT_EQ(failure.Reason(), GetParam().reason) << GetParam().what;
  }
  EXPECT_EQ(counters.PinCalls, 1) << GetParam().what;
  EXPECT_EQ(counters.RestoreCalls, 1) << GetParam().what;
  EXPECT_FALSE(counters.Pinned) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureTest,
    ::testing::Values(
        // Samples left only at the start of the wait: too few time blocks for the uncertainty.
        Failure{"all but the first pass disturbed", kWaitSeconds, kFirstPassBrackets, INT64_MAX,
                cpufreq::MeasureError::TooBusy},
        // A wait of 100 ns has five brackets; all but the first are disturbed.
        Failure{"fewer than three samples", 1.0e-7L, 1, INT64_MAX, cpufreq::MeasureError::TooBusy},
        Failure{"the clock stops", kWaitSeconds, -1, 5'000'000,
                cpufreq::MeasureError::ClockStopped}));

TEST(RateMeasurement, RunsUnpinnedOnlyWhenAllowed) {
  ScriptedHost refused;
  refused.CpuToPin = -1;
  try {
    MeasureRate(refused, kWaitSeconds);
    ADD_FAILURE() << "measured a thread that could not be held on one CPU";
  } catch (const engine::MeasureFailure& failure) {
    EXPECT_EQ(failure.Reason(), cpufreq::MeasureError::CannotPin);
  }

  ScriptedHost counters;
  counters.CpuToPin = -1;
  const MeasuredRate result = MeasureRate(counters, kWaitSeconds, true);
  EXPECT_EQ(result.PinnedCpu, -1);
  EXPECT_LE(std::abs(result.FrequencyHz - kScriptedHz), LastPlaces(kScriptedHz, 4));
  EXPECT_EQ(counters.RestoreCalls, 0);  // nothing to give back
}

TEST(RateMeasurement, RefusesWaitsOutsideItsRange) {
  for (const long double wait : {0.0L, -1.0L, engine::kLongestPreciseWaitSeconds * 2}) {
    ScriptedHost counters;
    EXPECT_THROW(MeasureRate(counters, wait), engine::MeasureFailure) << wait;
    EXPECT_EQ(counters.PinCalls, 0);
  }
}

// Every x86-64 counter of the last twenty years runs above 100 MHz; aarch64's generic timer runs
// at 1 MHz or more (tens of MHz in practice, 1 GHz from Armv8.6); elsewhere the clock stands in
// for the counter at 1 GHz.
#if CPUFREQ_X86_64
constexpr long double kSlowestPlausibleHz = 1.0e8L;
#else
constexpr long double kSlowestPlausibleHz = 1.0e6L;
#endif

// Plausibility only: the real counters give a positive rate in a sane range, the fit leaves a
// small uncertainty, and the thread gets its affinity back.
TEST(RateMeasurementOnThisMachine, IsPlausibleAndRestoresTheAffinity) {
  engine::RealMachine counters;
  const std::vector<int> before = counters.Affinity();
  ASSERT_FALSE(before.empty());

  const MeasuredRate result = MeasureRate(counters, kWaitSeconds);

  EXPECT_GT(result.FrequencyHz, kSlowestPlausibleHz);
  EXPECT_LT(result.FrequencyHz, 1.0e10L);
  EXPECT_LT(result.UncertaintyHz, result.FrequencyHz * 1e-3L);
  EXPECT_GE(result.SamplesUsed, 3);
  EXPECT_GE(result.GateCycles, result.NarrowestBracketCycles);

  EXPECT_EQ(counters.Affinity(), before);
}

}  // namespace
