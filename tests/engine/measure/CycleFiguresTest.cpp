/*
 * Checks the arithmetic that turns two count snapshots into a core's clock figures, on counts
 * chosen so that the results can be worked out by hand. At builds the snapshots, and a pair of
 * them goes with the counter's rate to FiguresFromAperfMperf or FiguresFromCycles, which fill in a
 * CoreClockReading. Its State tells a clock from an idle core and from counts to be skipped, and
 * its figures are optional because an idle or skipped interval has no clock. Counts are unsigned
 * 64-bit values that may wrap, so an end below its start is not in itself an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/measure/CycleFigures.h"

namespace {

using engine::CountSnapshot;
using tscrate::CoreClockState;

constexpr long double kCounterHz = 3.0e9L;
constexpr std::uint64_t kSecond = 3000000000;  // counter cycles
constexpr std::uint64_t kWidth = 3000;         // each reading's counter reads, 1 us apart
constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

// The counter is read before and after the counts, so a snapshot knows its moment only to within
// kWidth. Both snapshots of a pair have the same width, which leaves their distance exactly the
// difference of the counter arguments.
CountSnapshot At(std::uint64_t counter, std::uint64_t aperf, std::uint64_t mperf) {
  CountSnapshot snapshot;
  snapshot.CounterBefore = counter;
  snapshot.CounterAfter = counter + kWidth;
  snapshot.Actual = aperf;
  snapshot.Reference = mperf;
  return snapshot;
}

tscrate::CoreClockReading Figures(const CountSnapshot& before, const CountSnapshot& after) {
  tscrate::CoreClockReading reading;
  // A rate uncertainty of 0 leaves only the readings' widths and the counts' resolution in the
  // bounds.
  engine::FiguresFromAperfMperf(before, after, engine::CounterRate{kCounterHz, 0}, reading);
  return reading;
}

// A core busy half of a second at 4.2 GHz: 2.1e9 APERF cycles over 1.5e9 MPERF cycles, from
// counts anywhere in their range, a wrap of the 64-bit registers (or of perf's counts) included.
TEST(CycleFigures, GivesEffectiveBusyClockAndShareWhereverTheCountsStartAndAcrossTheirWrap) {
  struct Row {
    const char* What;
    std::uint64_t Aperf;
    std::uint64_t Mperf;
  };
  // Unsigned subtraction gives the right difference across a wrap. In "both wrap", MPERF starts at
  // kTop - 1499999999 and 1500000000 cycles later stands at exactly 0, still 1500000000 apart.
  const Row rows[] = {
      {"from zero", 0, 0},
      {"far along", 123456789012345ULL, 98765432109876ULL},
      {"APERF wraps", kTop - 1000000000ULL, 5},
      {"MPERF wraps", 77, kTop - 10},
      {"both wrap", kTop, kTop - 1499999999ULL},
  };
  for (const Row& row : rows) {
    // The counter advances 3e9 cycles, one second. Effective is 2.1e9 cycles over that second,
    // busy is 3e9 * 2.1 / 1.5 = 4.2e9 Hz, and the share is 1.5e9 / 3e9 = 0.5.
    const tscrate::CoreClockReading reading =
        Figures(At(1000, row.Aperf, row.Mperf),
                At(1000 + kSecond, row.Aperf + 2100000000ULL, row.Mperf + 1500000000ULL));
    ASSERT_EQ(reading.State, CoreClockState::Clock) << row.What;
    ASSERT_TRUE(reading.Effective && reading.Busy && reading.Share) << row.What;
    EXPECT_NEAR(reading.Effective->Hz, 2.1e9, 1) << row.What;
    EXPECT_NEAR(reading.Busy->Hz, 4.2e9, 1) << row.What;
    EXPECT_NEAR(reading.Share->Share, 0.5, 1e-12) << row.What;
    EXPECT_NEAR(reading.IntervalSeconds, 1.0, 1e-12) << row.What;
  }
}

// The bounds come from the readings' widths: a reading 1 us wide lets each count lie half of it
// off, at its own rate, plus its last cycle.
TEST(CycleFigures, BoundsEachFigureByTheReadingsWidthsAndTheCountsResolution) {
  const tscrate::CoreClockReading reading =
      Figures(At(0, 0, 0), At(kSecond, 2100000000ULL, 1500000000ULL));
  ASSERT_TRUE(reading.Effective && reading.Busy && reading.Share);
  // APERF runs at 2.1e9 / 1.5e9 = 1.4 times the counter's rate while the core is busy.
  const double busyRatio = 1.4;
  // Half a width from each of the two readings adds up to one whole width: 1.4 * 3000 + 1 = 4201
  // cycles for APERF and 3001 for MPERF.
  const double actualError = busyRatio * kWidth + 1;
  const double referenceError = kWidth + 1;
  EXPECT_NEAR(reading.Effective->UncertaintyHz, actualError, 1e-3);  // a second: cycles are Hz
  EXPECT_NEAR(reading.Share->Uncertainty, referenceError / 3e9, 1e-15);
  // The busy clock is a quotient, so the relative errors of both counts add: 8402 Hz from APERF
  // and about 8403 Hz from MPERF.
  EXPECT_NEAR(reading.Busy->UncertaintyHz, 4.2e9 * (actualError / 2.1e9 + referenceError / 1.5e9),
              1e-3);
  // The counter's own uncertainty adds its share to both clocks.
  tscrate::CoreClockReading rated;
  engine::FiguresFromAperfMperf(At(0, 0, 0), At(kSecond, 2100000000ULL, 1500000000ULL),
                                engine::CounterRate{kCounterHz, 1e-6L}, rated);
  // The rate's uncertainty is relative: 1e-6 of 4.2e9 Hz is 4200 Hz.
  EXPECT_NEAR(rated.Busy->UncertaintyHz - reading.Busy->UncertaintyHz, 4200, 1e-3);
}

TEST(CycleFigures, AnIntervalWithoutMperfCyclesIsIdleAndCountsThatMakeNoSenseAreSkipped) {
  struct Row {
    const char* What;
    CountSnapshot After;
    CoreClockState State;
  };
  // Every row starts from counts of 0, so an end of kTop - 10 is a step of 11 back, which unsigned
  // subtraction turns into an enormous step forward. Only its implausible size gives it away.
  const Row rows[] = {
      {"no MPERF cycles", At(kSecond, 0, 0), CoreClockState::Idle},
      // Within the readings' widths the two registers may be read a few cycles apart.
      {"a few APERF cycles without MPERF", At(kSecond, 5000, 0), CoreClockState::Idle},
      {"APERF without MPERF", At(kSecond, 100000, 0), CoreClockState::Skipped},
      {"MPERF went back", At(kSecond, 1000, kTop - 10), CoreClockState::Skipped},
      {"APERF went back", At(kSecond, kTop - 10, 1000), CoreClockState::Skipped},
      {"MPERF faster than the counter", At(kSecond, 3000000000ULL, 3100000000ULL),
       CoreClockState::Skipped},
      {"APERF 9 times MPERF", At(kSecond, 9000000000ULL, 1000000000ULL), CoreClockState::Skipped},
      {"the counter stood still", At(0, 2000, 1000), CoreClockState::Skipped},
  };
  for (const Row& row : rows) {
    // Share is left out of the loop's checks because an idle interval does have one, as the case
    // after the loop shows.
    const tscrate::CoreClockReading reading = Figures(At(0, 0, 0), row.After);
    EXPECT_EQ(reading.State, row.State) << row.What;
    EXPECT_FALSE(reading.Effective) << row.What;
    EXPECT_FALSE(reading.Busy) << row.What;
  }
  // Equal counts that are not 0 show that idleness is judged by the difference. The share of 0
  // still carries a bound above 0.
  const tscrate::CoreClockReading idle = Figures(At(0, 7, 9), At(kSecond, 7, 9));
  ASSERT_TRUE(idle.Share);
  EXPECT_EQ(idle.Share->Share, 0);
  EXPECT_GT(idle.Share->Uncertainty, 0);
}

TEST(CycleFigures, ThePmusCyclesGiveTheEffectiveClockScaledWhereTheyCountedPartOfTheTime) {
  const auto cycles = [](std::uint64_t counter, std::uint64_t value, std::uint64_t enabled,
                         std::uint64_t running) {
    // The PMU's cycles travel in Actual; Reference stays 0, as this method has no MPERF to compare
    // with.
    CountSnapshot snapshot = At(counter, value, 0);
    snapshot.EnabledNanoseconds = enabled;
    snapshot.RunningNanoseconds = running;
    return snapshot;
  };
  struct Row {
    const char* What;
    CountSnapshot Before, After;
    CoreClockState State;
    double Hz;
  };
  // A count that ran for part of the enabled time is scaled up: 1.25e9 * 1000 / 500 = 2.5e9. With
  // a running time of 0 there is nothing to scale, so an unchanged count means skipped there, but
  // idle where the counter ran throughout.
  const Row rows[] = {
      {"counted throughout", cycles(0, 10, 0, 0), cycles(kSecond, 10 + 2500000000ULL, 1000, 1000),
       CoreClockState::Clock, 2.5e9},
      {"counted half the time", cycles(0, 0, 0, 0), cycles(kSecond, 1250000000ULL, 1000, 500),
       CoreClockState::Clock, 2.5e9},
      {"count wraps", cycles(0, kTop - 5, 0, 0), cycles(kSecond, 2499999994ULL, 1000, 1000),
       CoreClockState::Clock, 2.5e9},
      {"no cycles", cycles(0, 44, 0, 0), cycles(kSecond, 44, 1000, 1000), CoreClockState::Idle, 0},
      {"not counted at all", cycles(0, 0, 0, 0), cycles(kSecond, 0, 1000, 0),
       CoreClockState::Skipped, 0},
      {"count went back", cycles(0, 100, 0, 0), cycles(kSecond, 50, 1000, 1000),
       CoreClockState::Skipped, 0},
  };
  for (const Row& row : rows) {
    tscrate::CoreClockReading reading;
    engine::FiguresFromCycles(row.Before, row.After, engine::CounterRate{kCounterHz, 0}, reading);
    EXPECT_EQ(reading.State, row.State) << row.What;
    EXPECT_FALSE(reading.Busy) << row.What;
    EXPECT_FALSE(reading.Share) << row.What;
    // An Hz of 0 marks the rows that expect no effective clock.
    if (row.Hz > 0) {
      ASSERT_TRUE(reading.Effective) << row.What;
      EXPECT_NEAR(reading.Effective->Hz, row.Hz, 1) << row.What;
    } else {
      EXPECT_FALSE(reading.Effective) << row.What;
    }
  }
  // Half the interval uncounted widens the bound by half the figure.
  tscrate::CoreClockReading half;
  // rows[1] is "counted half the time", so this check depends on the order of the table. Half of
  // its 2.5e9 Hz is the 1.25e9 below.
  engine::FiguresFromCycles(rows[1].Before, rows[1].After, engine::CounterRate{kCounterHz, 0},
                            half);
  EXPECT_GT(half.Effective->UncertaintyHz, 1.25e9);
}

}  // namespace
