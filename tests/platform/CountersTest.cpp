#include <gtest/gtest.h>

#include "platform/Counters.h"
#include "platform/LocalTime.h"

namespace {

// Plausibility only: the real counters exist and move forward.
TEST(RealCounters, AdvanceAndReportNanosecondTicks) {
  std::int64_t frequency = 0;
  ASSERT_TRUE(platform::QueryPerformanceFrequency(frequency));
  EXPECT_EQ(frequency, 1000000000);

  std::int64_t first = 0;
  std::int64_t second = 0;
  const platform::CycleReading a = platform::ReadTimeStampCounter();
  ASSERT_TRUE(platform::QueryPerformanceCounter(first));
  ASSERT_TRUE(platform::QueryPerformanceCounter(second));
  const platform::CycleReading b = platform::ReadTimeStampCounter();
  EXPECT_LE(first, second);
  const auto count = [](platform::CycleReading r) {
    return (static_cast<std::uint64_t>(r.High) << 32) | r.Low;
  };
  EXPECT_LT(count(a), count(b));
}

TEST(RealClock, LocalTimeFieldsAreInRange) {
  const platform::LocalDateTime now = platform::ReadLocalTime();
  EXPECT_GE(now.Year, 2000u);
  EXPECT_TRUE(now.Month >= 1 && now.Month <= 12);
  EXPECT_TRUE(now.Day >= 1 && now.Day <= 31);
  EXPECT_LE(now.DayOfWeek, 6);
  EXPECT_LE(now.Hour, 23);
  EXPECT_LE(now.Minute, 59);
  EXPECT_LE(now.Second, 59);
  EXPECT_LE(now.Milliseconds, 999);
}

}  // namespace
