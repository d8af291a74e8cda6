/*
 * Checks how TimeDate is built with and without a performance counter, and how its log accepts,
 * refuses and keeps entries. A ScriptedMachine stands in for the hardware, so a test sets
 * HasCounter or CycleHz first and then builds the TimeDate on it. The log tests share a fixture
 * without a counter, which starts them from an empty log, and most shrink the capacity so that a
 * few appends reach its limit.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/Errors.h"
#include "tests/support/ScriptedMachine.h"
#include "timebase/Timedateu.h"

namespace {

using testing_support::ScriptedMachine;

constexpr const char* kNoCounterMessage =
    " Run the program only on computer with a Pentium processor ";

TEST(TimeDateConstruction, WithoutPerformanceCounterShowsTheMessageOnceAndMeasuresNothing) {
  ScriptedMachine machine;
  machine.HasCounter = false;
  TimeDate time(machine);

  ASSERT_EQ(machine.Messages.size(), 1u);
  EXPECT_EQ(machine.Messages[0], kNoCounterMessage);
  EXPECT_EQ(machine.CycleReadCount, 0);
  EXPECT_EQ(machine.LocalTimeReadCount, 0);
  EXPECT_EQ(time.FrequencyCPU, 0.0L);
  EXPECT_EQ(time.EstimateWaitSeconds, 0.0L);
  EXPECT_EQ(time.LogCount, 0);
  // The log gets its default capacity and arrays even when no counter is found.
  EXPECT_EQ(time.LogCapacity, 100000);
  EXPECT_NE(time.LogValues, nullptr);
  EXPECT_NE(time.LogKinds, nullptr);
  EXPECT_TRUE(time.InitWaitTimeText.empty() && time.InitWaitDateText.empty());
  EXPECT_TRUE(time.ImageBeginTimeText.empty() && time.ImageBeginDateText.empty());
  EXPECT_TRUE(time.ImageEndTimeText.empty() && time.ImageEndDateText.empty());
  EXPECT_EQ(time.EpochSeconds, 208657771200.0L);
  EXPECT_EQ(time.EpochJulianDay, 2415020.5L);
  // Ties the two epoch constants together: 2415020.5 days of 86400 s are 208657771200 s.
  EXPECT_EQ(time.EpochSeconds, time.EpochJulianDay * 86400);
}

TEST(TimeDateConstruction, WithPerformanceCounterEstimatesTheFrequency) {
  ScriptedMachine machine;
  machine.CycleHz = 2400000000;
  TimeDate time(machine);

  EXPECT_TRUE(machine.Messages.empty());
  EXPECT_NEAR(static_cast<double>(time.FrequencyCPU), 2.4e9, 1e-3);
  EXPECT_EQ(time.EstimateWaitSeconds, static_cast<long double>(0.1));  // the wait as held
  EXPECT_EQ(time.PerformanceFrequency, 1e9L);
  EXPECT_EQ(time.LogCapacity, 100000);
  EXPECT_EQ(time.EpochSeconds, 208657771200.0L);
  EXPECT_EQ(time.EpochJulianDay, 2415020.5L);
  EXPECT_EQ(time.ReservedReal, 0.0L);
  EXPECT_EQ(time.ReservedInteger, 0);
}

// The machine must lack the counter before the object is built: with one, construction takes the
// calendar anchor, whose log entry these tests do not expect.
struct LogTest : ::testing::Test {
  // Members are initialised in declaration order, so machine must stay above time, and the lambda
  // clears HasCounter before time is built.
  ScriptedMachine machine = [] {
    ScriptedMachine noCounter;
    noCounter.HasCounter = false;
    return noCounter;
  }();
  TimeDate time{machine};
};

TEST_F(LogTest, AppendStoresTheNearestDoubleAndIgnoresKindZeroAndAFullLog) {
  ASSERT_EQ(time.SetLogCapacity(2), 1);
  time.AppendLog(0, 5);
  EXPECT_EQ(time.LogCount, 0);

  time.AppendLog(3, 1.0L / 3.0L);
  // A value of 0 is stored like any other; only a kind of 0 makes an append do nothing.
  time.AppendLog(7, 0);
  time.AppendLog(9, 42);  // full
  ASSERT_EQ(time.LogCount, 2);
  EXPECT_EQ(time.LogValues[0], 1.0 / 3.0);
  EXPECT_EQ(time.LogKinds[0], 3);
  EXPECT_EQ(time.LogValues[1], 0.0);
  EXPECT_EQ(time.LogKinds[1], 7);
}

TEST_F(LogTest, AValueBeyondTheDoubleRangeIsAnOverflowAndStoresNothing) {
  ASSERT_EQ(time.SetLogCapacity(2), 1);
  // Doubling in long double stays finite only where that type has a wider exponent range than
  // double.
  const long double tooLarge = static_cast<long double>(std::numeric_limits<double>::max()) * 2;
  EXPECT_THROW(time.AppendLog(3, tooLarge), platform::Overflow);
  EXPECT_THROW(time.AppendLog(3, -tooLarge), platform::Overflow);
  EXPECT_EQ(time.LogCount, 0);
  // The largest double itself still fits.
  time.AppendLog(3, std::numeric_limits<double>::max());
  ASSERT_EQ(time.LogCount, 1);
  EXPECT_EQ(time.LogValues[0], std::numeric_limits<double>::max());
}

TEST_F(LogTest, CapacityZeroGivesEmptyArraysThatIgnoreEveryAppend) {
  EXPECT_EQ(time.SetLogCapacity(0), 1);
  EXPECT_EQ(time.LogCapacity, 0);
  time.AppendLog(3, 0);
  EXPECT_EQ(time.LogCount, 0);
}

TEST_F(LogTest, NegativeCapacityFailsWithoutArraysAndLaterAppendsAreIgnored) {
  // The second pass starts from the null arrays the first one left, so it also covers a capacity
  // change without arrays.
  for (const std::int32_t capacity : {-1, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_EQ(time.SetLogCapacity(capacity), -1);
    EXPECT_EQ(time.LogValues, nullptr);
    EXPECT_EQ(time.LogKinds, nullptr);
    EXPECT_EQ(time.LogCapacity, 0);
    time.AppendLog(3, 0);
    EXPECT_EQ(time.LogCount, 0);
  }
}

TEST_F(LogTest, NewCapacityReplacesTheArraysAndKeepsTheCount) {
  ASSERT_EQ(time.SetLogCapacity(4), 1);
  time.AppendLog(3, 1);
  time.AppendLog(3, 2);
  // Count 2 now exceeds capacity 1, so a fullness check for equality alone would let the next
  // append write past the new array.
  ASSERT_EQ(time.SetLogCapacity(1), 1);
  EXPECT_EQ(time.LogCount, 2);  // not below the new capacity, so the log is full
  time.AppendLog(3, 4);
  EXPECT_EQ(time.LogCount, 2);
}

}  // namespace
