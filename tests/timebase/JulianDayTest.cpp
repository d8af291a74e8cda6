/*
 * Checks the conversions between civil dates and Julian days in both directions, and the splitting
 * of a day fraction into a time. Dates are written as short Civil values, turned into full records
 * by Record and compared as text by Show, so that a failure prints readable dates. One test uses a
 * table of known days around the calendar change and the limits of rounding; another walks through
 * 400 years day by day. The only state of the time base that the tests vary is MinutesAheadUT.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/ScriptedMachine.h"
#include "timebase/Timedateu.h"

namespace {

using testing_support::ScriptedMachine;

struct Civil {
  std::uint32_t year;
  unsigned month;
  unsigned day;
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
  unsigned hundredths = 0;
};

// Fields the conversion to a Julian day must not read get values that would show if it did.
TimePoint Record(const Civil& c) {
  TimePoint r;
  r.CounterSeconds = 1e6L;
  r.Year = c.year;
  r.Month = static_cast<std::uint8_t>(c.month);
  r.Day = static_cast<std::uint8_t>(c.day);
  r.DayOfWeek = 5;
  r.Hour = static_cast<std::uint8_t>(c.hour);
  r.Minute = static_cast<std::uint8_t>(c.minute);
  r.Second = static_cast<std::uint8_t>(c.second);
  r.HSecond = static_cast<std::uint8_t>(c.hundredths);
  r.JulianDay = 77;
  // Half a day, so a conversion that took the offset from the record instead of from the time base
  // would be wrong by 0.5.
  r.MinutesAheadUT = 720;
  return r;
}

// Gives text such as 2001-11-24 14:05:09.37. Weekday, Julian day and offset are left out, so tests
// that care about them compare them separately.
std::string Show(const TimePoint& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%02u", r.Year, r.Month, r.Day,
                r.Hour, r.Minute, r.Second, r.HSecond);
  return text;
}

// Goes through Record so that expected and actual values are narrowed and printed in the same way.
std::string Show(const Civil& c) {
  return Show(Record(c));
}

// The conversions read nothing of the object but MinutesAheadUT, so an object built without a
// performance counter (no anchor) serves.
// The machine must lack the counter before the object is built, hence an initialiser rather
// than a constructor body.
struct JulianDayTest : ::testing::Test {
  // Members are initialised in the order of declaration, so this must stay above the time base,
  // which is handed the machine on construction.
  ScriptedMachine machine = [] {
    ScriptedMachine noCounter;
    noCounter.HasCounter = false;
    return noCounter;
  }();
  TimeDate time{machine};
};

// October 4 and 15 of 1582 lie one day apart, 2299159.5 and 2299160.5. A date in the gap is
// counted as Gregorian but comes back as Julian: October 10 gives 2299155.5, four days before
// October 4, hence September 30. Days past a month's end carry over, so February 30 of 2001 is
// March 2.
TEST_F(JulianDayTest, KnownDatesConvertAndComeBackAsStated) {
  struct Row {
    const char* what;
    Civil in;
    long double minutesAheadUT;
    long double julianDay;
    long double tolerance;  // 0: exact
    Civil back;
  };
  const Row rows[] = {
      {"the noon that Julian days count from",
       {2000, 1, 1, 12},
       0,
       2451545.0L,
       0,
       {2000, 1, 1, 12}},
      {"last Julian day, midnight", {1582, 10, 4}, 0, 2299159.5L, 0, {1582, 10, 4}},
      {"last Julian day, noon", {1582, 10, 4, 12}, 0, 2299160.0L, 0, {1582, 10, 4, 12}},
      {"first Gregorian day", {1582, 10, 15}, 0, 2299160.5L, 0, {1582, 10, 15}},
      {"a skipped day counts as Gregorian", {1582, 10, 10}, 0, 2299155.5L, 0, {1582, 9, 30}},
      {"the first skipped day is already Gregorian",
       {1582, 10, 5},
       0,
       2299150.5L,
       0,
       {1582, 9, 25}},
      {"a Julian century leap day", {1500, 2, 29}, 0, 2268991.5L, 0, {1500, 2, 29}},
      {"a Julian noon of the year 333", {333, 1, 27, 12}, 0, 1842713.0L, 0, {333, 1, 27, 12}},
      {"leap day of 2000", {2000, 2, 29}, 0, 2451603.5L, 0, {2000, 2, 29}},
      {"1900 has no leap day", {1900, 2, 29}, 0, 2415079.5L, 0, {1900, 3, 1}},
      {"1900-03-01", {1900, 3, 1}, 0, 2415079.5L, 0, {1900, 3, 1}},
      {"start of 1900", {1900, 1, 1}, 0, 2415020.5L, 0, {1900, 1, 1}},
      {"last day of March", {2001, 3, 31}, 0, 2451999.5L, 0, {2001, 3, 31}},
      {"last day of August", {2001, 8, 31}, 0, 2452152.5L, 0, {2001, 8, 31}},
      {"last day of January", {2001, 1, 31}, 0, 2451940.5L, 0, {2001, 1, 31}},
      {"February 30th is March 2nd", {2001, 2, 30}, 0, 2451970.5L, 0, {2001, 3, 2}},
      {"round trip loses a hundredth",
       {2001, 11, 24, 14, 5, 9, 37},
       0,
       2452238.0869140046L,
       1e-10L,
       {2001, 11, 24, 14, 5, 9, 36}},
      {"round trip falls below a whole second",
       {2001, 6, 15, 8},
       0,
       2452075.8333333333L,
       1e-9L,
       {2001, 6, 15, 7, 59, 59, 99}},
      {"round trip exact", {2001, 11, 24, 10, 30}, 0, 2452237.9375L, 1e-9L, {2001, 11, 24, 10, 30}},
      {"an hour ahead of universal time",
       {2001, 6, 15, 8},
       60,
       2452075.7916666667L,
       1e-9L,
       {2001, 6, 15, 8}},
      {"an hour and a half behind",
       {2001, 6, 15, 8},
       -90,
       2452075.8958333333L,
       1e-9L,
       {2001, 6, 15, 7, 59, 59, 99}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Applies to both directions: at 60 minutes ahead, 08:00 local is 07:00 universal time,
    // 2452075.7916666667, and the way back adds the hour again.
    time.MinutesAheadUT = row.minutesAheadUT;
    const TimePoint in = Record(row.in);
    const long double julianDay = time.CivilToJulianDay(in);
    // Midnights and noons end in .5 or .0, which binary holds exactly, so those rows allow no
    // error at all.
    if (row.tolerance == 0) {
      EXPECT_EQ(julianDay, row.julianDay) << Show(row.in);
    } else {
      // The difference is taken in long double before narrowing. Near 2452238 neighbouring doubles
      // are about 4.7e-10 apart, too coarse for the tolerance of 1e-10.
      EXPECT_NEAR(static_cast<double>(julianDay - row.julianDay), 0.0,
                  static_cast<double>(row.tolerance))
          << Show(row.in);
    }

    TimePoint back;
    // Set beforehand to show that the conversion leaves the weekday alone.
    back.DayOfWeek = 6;
    time.JulianDayToCivil(julianDay, back);
    EXPECT_EQ(Show(back), Show(row.back));
    EXPECT_EQ(back.JulianDay, julianDay);  // as passed, not shifted by the offset
    EXPECT_EQ(back.MinutesAheadUT, row.minutesAheadUT);
    EXPECT_EQ(back.DayOfWeek, 6);
  }
}

// The fraction counts from midnight, so 0.5 is 12:00, unlike a Julian day, whose whole numbers
// fall on noon. Each record starts at 23:59:59.99, so a time field left unwritten would show, even
// where the expected value is 0.
TEST_F(JulianDayTest, SplitDayFractionWritesTheTimeGroupOnly) {
  struct Row {
    long double fraction;
    Civil expected;
  };
  const Row rows[] = {
      {0.5L, {1999, 12, 31, 12}},
      {0.25L, {1999, 12, 31, 6}},
      {0.0L, {1999, 12, 31, 0}},
  };
  for (const Row& row : rows) {
    TimePoint r = Record({1999, 12, 31, 23, 59, 59, 99});
    time.SplitDayFraction(row.fraction, r);
    EXPECT_EQ(Show(r), Show(row.expected)) << static_cast<double>(row.fraction);
    EXPECT_EQ(r.DayOfWeek, 5);
    EXPECT_EQ(r.JulianDay, 77.0L);
  }
}

// 1900 divides by 100 but not by 400 and has no leap day; 2000 divides by 400 and has one.
bool IsGregorianLeapYear(std::uint32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table directly.
unsigned DaysInMonth(std::uint32_t year, unsigned month) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsGregorianLeapYear(year) ? 29 : days[month - 1];
}

// A whole Gregorian cycle, with its three century years that are not leap years and the one
// that is: each day lies exactly one day after the one before, and comes back as itself.
TEST_F(JulianDayTest, EveryDayOfA400YearCycleComesBackAsItself) {
  constexpr std::uint32_t kFirstYear = 1600;
  constexpr std::uint32_t kEndYear = 2000;
  // 400 times 365 days plus 97 leap days: 100 years divisible by four, less 1700, 1800 and 1900.
  constexpr long double kDaysInCycle = 146097;
  for (const unsigned hour : {0u, 12u}) {
    SCOPED_TRACE(hour);
    const long double first = time.CivilToJulianDay(Record({kFirstYear, 1, 1, hour}));
    long double expected = first;
    for (std::uint32_t year = kFirstYear; year < kEndYear; ++year) {
      for (unsigned month = 1; month <= 12; ++month) {
        for (unsigned day = 1; day <= DaysInMonth(year, month); ++day) {
          const Civil date{year, month, day, hour};
          const long double julianDay = time.CivilToJulianDay(Record(date));
          TimePoint back;
          time.JulianDayToCivil(julianDay, back);
          if (julianDay != expected || Show(back) != Show(date)) {
            // Stops at the first wrong day, since one slip would put the running count off for the
            // days after it too.
            FAIL() << Show(date) << " gives " << static_cast<double>(julianDay)
                   << ", comes back as " << Show(back);
          }
          // The expected value grows by plain addition, independent of the conversion; it stays
          // exact because every value ends in .5 or .0.
          expected = expected + 1;
        }
      }
    }
    EXPECT_EQ(expected - first, kDaysInCycle);
    // The count carried past December 31, 1999 must land on the first day of the next cycle.
    EXPECT_EQ(expected, time.CivilToJulianDay(Record({kEndYear, 1, 1, hour})));
  }
}

}  // namespace
