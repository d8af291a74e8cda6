#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/MeasureFailure.h"
#include "engine/measure/RateMeasurement.h"
#include "engine/measure/StreamingLineFit.h"
#include "tests/engine/RowNames.h"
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

// Scripted counters that misbehave from a given read of one kind on, and whose CPUs' counters
// may stand apart: every CPU but the one the thread is held on reads BehindCycles behind, so that
// a moved thread sees its counter step back at the first read after the move, the opening read of
// a bracket, which does not say its CPU.
class FaultyCounters : public ScriptedHost {
 public:
  enum class Fault { None, ClockStepsBack, CounterStepsBack, ClockUnreadable };
  Fault fault = Fault::None;
  int fromRead = 1000;
  std::uint64_t behindCycles = 0;

  std::uint64_t ReadFencedCounter() override {
    std::uint64_t reading = ScriptedHost::ReadFencedCounter();
    if (behindCycles != 0 && Pinned && RunningCpu() != CpuToPin) {
      reading -= behindCycles;
    }
    return fault == Fault::CounterStepsBack && ++counterReads_ >= fromRead ? reading - 100000
                                                                           : reading;
  }
  std::int64_t ReadClockNanoseconds() override {
    const std::int64_t reading = ScriptedHost::ReadClockNanoseconds();
    if (++clockReads_ >= fromRead) {
      if (fault == Fault::ClockStepsBack) {
        return reading - 1000000;
      }
      if (fault == Fault::ClockUnreadable) {
        throw engine::MeasureFailure(tscrate::MeasureError::Failed, "The clock cannot be read");
      }
    }
    return reading;
  }

 private:
  int counterReads_ = 0;
  int clockReads_ = 0;
};

// The thread held on CPU 1 runs on CPU to from bracket on.
void MoveFrom(ScriptedHost& counters, int bracket, int to) {
  counters.Migrations = {{1, bracket, to}};
}

// Every clock read from bracket on stalls a microsecond, far past the gate.
void StallFrom(ScriptedHost& counters, int bracket) {
  counters.StallFromBracket = bracket;
  counters.StallFromNanoseconds = 1000;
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
  void (*script)(FaultyCounters&);
  tscrate::MeasureError reason;
  const char* detailPiece;  // in the failure's sentence
  bool allowUnpinned = false;
};

// Test names show the case by its name rather than its bytes.
void PrintTo(const Failure& row, std::ostream* out) {
  *out << row.what;
}

class FailureTest : public ::testing::TestWithParam<Failure> {};

TEST_P(FailureTest, EndsWithAnErrorAndRestoresTheAffinity) {
  const Failure& row = GetParam();
  FaultyCounters counters;
  row.script(counters);
  try {
    MeasureRate(counters, row.waitSeconds, row.allowUnpinned);
    ADD_FAILURE() << row.what << ": no failure";
  } catch (const engine::MeasureFailure& failure) {
    EXPECT_EQ(failure.Reason(), row.reason) << row.what;
    EXPECT_NE(std::string(failure.what()).find(row.detailPiece), std::string::npos)
        << row.what << ": " << failure.what();
  }
  EXPECT_EQ(counters.PinCalls, 1) << row.what;
  EXPECT_EQ(counters.RestoreCalls, 1) << row.what;
  EXPECT_FALSE(counters.Pinned) << row.what;
}

using tscrate::MeasureError;
using Fault = FaultyCounters::Fault;
// A thread that ran on another CPU than the one it was held on (the kernel moved it: its affinity
// was changed from outside, or its CPU went offline) mixes two CPUs' counters in its readings.
constexpr const char* kRanOnZeroAndOne = "the thread ran on CPUs 0 and 1 during the wait";
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureTest,
    ::testing::Values(
        // Samples left only at the start of the wait: too few time blocks for the uncertainty.
        Failure{"all but the first pass disturbed", kWaitSeconds,
                [](FaultyCounters& c) { StallFrom(c, kFirstPassBrackets); }, MeasureError::TooBusy,
                "too busy"},
        // A wait of 100 ns has five brackets; all but the first are disturbed.
        Failure{"fewer than three samples", 1.0e-7L, [](FaultyCounters& c) { StallFrom(c, 1); },
                MeasureError::TooBusy, " were left out"},
        // A wait of 480 ns has blocks of 30 ns, one bracket each; the undisturbed brackets at its
        // start are the samples, and the stall of the next ends the wait.
        Failure{"samples in one block fewer than the fit needs", 480e-9L,
                [](FaultyCounters& c) { StallFrom(c, engine::kMinimumFitBlocks - 1); },
                MeasureError::TooBusy, "too busy"},
        // A stopped clock is named as the machine names its reference clock.
        Failure{"the clock stops", kWaitSeconds,
                [](FaultyCounters& c) { c.ClockStopsAtNanoseconds = 5'000'000; },
                MeasureError::ClockStopped, "The clock CLOCK_MONOTONIC_RAW does not advance"},
        Failure{"the clock stops on Windows", kWaitSeconds,
                [](FaultyCounters& c) {
                  c.BecomeWindows();
                  c.ClockStopsAtNanoseconds = 5'000'000;
                },
                MeasureError::ClockStopped, "The clock QueryPerformanceCounter does not advance"},
        Failure{"the clock steps back", kWaitSeconds,
                [](FaultyCounters& c) { c.fault = Fault::ClockStepsBack; },
                MeasureError::ClockWentBackwards, "went backwards"},
        Failure{"the counter steps back", kWaitSeconds,
                [](FaultyCounters& c) { c.fault = Fault::CounterStepsBack; },
                MeasureError::ClockWentBackwards, "went backwards"},
        Failure{"the clock cannot be read", kWaitSeconds,
                [](FaultyCounters& c) { c.fault = Fault::ClockUnreadable; }, MeasureError::Failed,
                "The clock cannot be read"},
        Failure{"moved in the middle of the wait", 1.0e-3L,
                [](FaultyCounters& c) { MoveFrom(c, 20000, 0); }, MeasureError::ThreadMoved,
                kRanOnZeroAndOne},
        Failure{"moved although unpinned running is allowed", 1.0e-3L,
                [](FaultyCounters& c) { MoveFrom(c, 20000, 0); }, MeasureError::ThreadMoved,
                kRanOnZeroAndOne, true},
        Failure{"moved before the first bracket", 1.0e-3L,
                [](FaultyCounters& c) { MoveFrom(c, 0, 3); }, MeasureError::ThreadMoved,
                "the thread ran on CPUs 1 and 3 during the wait"},
        Failure{"moved within the first pass", 1.0e-3L,
                [](FaultyCounters& c) { MoveFrom(c, 101, 0); }, MeasureError::ThreadMoved,
                kRanOnZeroAndOne},
        Failure{"moved to a CPU whose counter is behind", 1.0e-3L,
                [](FaultyCounters& c) {
                  c.behindCycles = 1000000;
                  MoveFrom(c, 20000, 0);
                },
                MeasureError::ThreadMoved, kRanOnZeroAndOne},
        Failure{"moved off another CPU it was held on", 1.0e-3L,
                [](FaultyCounters& c) {
                  c.CpuToPin = 3;
                  c.Migrations = {{3, 5000, 0}};
                },
                MeasureError::ThreadMoved, "the thread ran on CPUs 0 and 3 during the wait"},
        // CPU 0, the first CPU of every machine, is a CPU to hold the thread on like any other.
        Failure{"moved off CPU 0", 1.0e-3L,
                [](FaultyCounters& c) {
                  c.CpuToPin = 0;
                  c.Migrations = {{0, 5000, 1}};
                },
                MeasureError::ThreadMoved, kRanOnZeroAndOne}),
    testing_support::RowNames());

TEST(RateMeasurement, ReadsOnAnUnknownCpuAreNoMove) {
  ScriptedHost counters;
  counters.Migrations = {{1, 100, -1}};
  const MeasuredRate result = MeasureRate(counters, 1.0e-3L);
  EXPECT_EQ(result.PinnedCpu, 1);
  EXPECT_EQ(result.CpusSeen, std::vector<int>{1});
}

TEST(RateMeasurement, AnUnpinnedThreadSaysWhichCpusItRanOn) {
  struct Row {
    std::vector<ScriptedHost::Migration> migrations;
    std::vector<int> seen;
  };
  const Row rows[] = {
      {{}, {}},  // the system never said
      {{{-1, 0, 2}}, {2}},
      {{{-1, 0, 3}, {-1, 9000, 0}, {-1, 20000, 3}}, {0, 3}},
  };
  for (const Row& row : rows) {
    ScriptedHost counters;
    counters.CpuToPin = -1;
    counters.Migrations = row.migrations;
    const MeasuredRate result = MeasureRate(counters, 1.0e-3L, true);
    EXPECT_EQ(result.PinnedCpu, -1);
    EXPECT_EQ(result.CpusSeen, row.seen);
  }
}

TEST(RateMeasurement, RunsUnpinnedOnlyWhenAllowed) {
  ScriptedHost refused;
  refused.CpuToPin = -1;
  try {
    MeasureRate(refused, kWaitSeconds);
    ADD_FAILURE() << "measured a thread that could not be held on one CPU";
  } catch (const engine::MeasureFailure& failure) {
    EXPECT_EQ(failure.Reason(), tscrate::MeasureError::CannotPin);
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

}  // namespace
