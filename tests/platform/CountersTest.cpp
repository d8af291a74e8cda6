#include <gtest/gtest.h>

#include "platform/Counters.h"
#include "platform/LocalTime.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <tuple>

#include "tscrate/Platform.h"

namespace {

// Plausibility only: the real counters exist and move forward.
TEST(RealCounters, AdvanceAndReportTheirTicksPerSecond) {
  std::int64_t frequency = 0;
  ASSERT_TRUE(platform::QueryPerformanceFrequency(frequency));
#if TSCRATE_WINDOWS
  EXPECT_GT(frequency, 0);  // the system's own rate, 10 MHz on current systems
#else
  EXPECT_EQ(frequency, 1000000000);  // nanoseconds
#endif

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

// The ticks and the rate belong together: a wait measured with them lasts as long as the
// standard library's steady clock says, give or take a scheduler's delay.
TEST(RealCounters, TicksOverTheirRateMeasureAWaitInSeconds) {
  using namespace std::chrono_literals;
  std::int64_t frequency = 0;
  std::int64_t first = 0;
  std::int64_t second = 0;
  ASSERT_TRUE(platform::QueryPerformanceFrequency(frequency));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(platform::QueryPerformanceCounter(first));
  std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(platform::QueryPerformanceCounter(second));
  const std::chrono::duration<double> steady = std::chrono::steady_clock::now() - start;
  const double counted = static_cast<double>(second - first) / static_cast<double>(frequency);
  EXPECT_GE(counted, 0.045);
  EXPECT_NEAR(counted, steady.count(), 0.02);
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

// The fields count as the calendar does (January 1, Sunday 0) and belong to the same local time
// the C library gives for the moment: the reading lies between two of its readings.
TEST(RealClock, LocalTimeIsTheCLibrarysLocalTime) {
  const auto fields = [](const std::tm& t) {
    return std::make_tuple(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                           t.tm_sec);
  };
  // The precise system clock, as the reading itself takes it: time() reads the coarse one on
  // Linux, which lags by up to a tick and so can still give the second before a reading taken
  // after it.
  const auto wallSeconds = [] {
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  };
  const std::time_t start = wallSeconds();
  const platform::LocalDateTime now = platform::ReadLocalTime();
  const std::time_t end = wallSeconds();
  const std::tm before = *std::localtime(&start);
  const std::tm after = *std::localtime(&end);
  const auto read = std::make_tuple(static_cast<int>(now.Year), static_cast<int>(now.Month),
                                    static_cast<int>(now.Day), static_cast<int>(now.Hour),
                                    static_cast<int>(now.Minute), static_cast<int>(now.Second));
  EXPECT_LE(fields(before), read);
  EXPECT_LE(read, fields(after));
  const bool sameDayAsBefore = std::get<2>(read) == before.tm_mday;
  EXPECT_EQ(now.DayOfWeek, sameDayAsBefore ? before.tm_wday : after.tm_wday);
}

}  // namespace
