// Conversions between a civil date with time of day and a Julian day (Meeus, Astronomical
// Algorithms, chapter 7), with the change from Julian to Gregorian reckoning in October 1582.
// Results at the edges (a month's last day, a whole second) hang on the last bit, so every
// constant is held exactly as the arithmetic below expects it and every step is rounded in the
// order written.

#include <cmath>
#include <cstdint>

#include "timebase/Timedateu.h"

namespace {

// Divisions by a constant are multiplications by its reciprocal, rounded once to extended.
constexpr long double kPerHour = 1.0L / 24.0L;
constexpr long double kPerMinute = 1.0L / 1440.0L;
constexpr long double kPerSecond = 1.0L / 86400.0L;
constexpr long double kPerHundredth = 1.0L / 8640000.0L;
// A hair below 0.01, yet floor(year * kPerCentury) is still the century for years 0 to 40000.
constexpr long double kPerCentury = 1.0L / 100.0L;
constexpr long double kPerJulianYear = 1.0L / 365.25L;
constexpr long double kPerGregorianCentury = 1.0L / 36524.25L;

// The month term's slope, a hair above 30.6 as the double it is written as: floor((M + 1) * K)
// lands on 153, 306 and 459 rather than one below, and back again (B - D) / K for those falls
// just short of 5, 10 and 15, so a month's last day never turns into day 0 of the next.
constexpr long double kMonthSlope = static_cast<long double>(30.6000000000001);
constexpr long double kPerMonthSlope = 1.0L / kMonthSlope;
// Also written with a fraction, so also held as its nearest double (122.0999...), widened.
constexpr long double kYearOffsetDays = static_cast<long double>(122.1);

constexpr long double kJulianYearDays = 365.25L;
constexpr long double kMarchBasedYearShift = 4716.0L;
constexpr long double kDayOffset = 1524.5L;
// Julian days from 1582-10-15 on are Gregorian; their correction for the century years without
// a leap day counts from kGregorianEpoch.
constexpr long double kFirstGregorianDay = 2299161.0L;
constexpr long double kGregorianEpoch = 1867216.25L;

// 1582-10-04 was the last day of Julian reckoning; the next day was 1582-10-15.
constexpr std::uint32_t kReformYear = 1582;
constexpr std::uint8_t kReformMonth = 10;
constexpr std::uint8_t kLastJulianDay = 4;

// A result stored into an integer field is truncated toward zero and keeps only the low bits that
// fit the field. Only Julian days far outside any clock reading lose bits; they must not crash.
template <typename Field>
Field Truncated(long double value) {
  if (!std::isfinite(value)) {
    return 0;
  }
  constexpr long double kTwoTo32 = 4294967296.0L;
  long double low = std::fmod(std::trunc(value), kTwoTo32);  // exact
  if (low < 0) {
    low += kTwoTo32;
  }
  return static_cast<Field>(static_cast<std::uint32_t>(low));
}

bool IsGregorian(const TimePoint& r) {
  if (r.Year != kReformYear) {
    return r.Year > kReformYear;
  }
  if (r.Month != kReformMonth) {
    return r.Month > kReformMonth;
  }
  return r.Day > kLastJulianDay;
}

}  // namespace

long double TimeDate::DayFraction(const TimePoint& r) const {
  const long double hours = r.Hour;
  const long double minutes = r.Minute;
  const long double seconds = r.Second;
  const long double hundredths = r.HSecond;
  return ((hours * kPerHour + minutes * kPerMinute) + seconds * kPerSecond) +
         hundredths * kPerHundredth;
}

long double TimeDate::CivilToJulianDay(TimePoint r) const {
  long double y = r.Year;
  long double m = r.Month;
  long double d = r.Day;
  d = (DayFraction(r) + d) - MinutesAheadUT * kPerMinute;
  // Decided on the record's own date: every moment of 1582-10-04 is still Julian, and the ten
  // skipped days count as Gregorian.
  const bool gregorian = IsGregorian(r);
  if (m <= 2) {
    y = y - 1;
    m = m + 12;
  }
  long double b = 0;
  if (gregorian) {
    const long double a = std::floor(y * kPerCentury);
    b = std::floor(a * 0.25L) + (2 - a);
  }
  return (std::floor((y + kMarchBasedYearShift) * kJulianYearDays) +
          std::floor((m + 1) * kMonthSlope)) +
         ((d + b) - kDayOffset);
}

void TimeDate::JulianDayToCivil(long double jd, TimePoint& r) const {
  const long double j = (MinutesAheadUT * kPerMinute + jd) + 0.5L;
  const long double z = std::floor(j);
  const long double f = j - z;
  long double a = z;
  if (z >= kFirstGregorianDay) {
    const long double alpha = std::floor((z - kGregorianEpoch) * kPerGregorianCentury);
    a = ((z + 1) + alpha) - std::floor(alpha * 0.25L);
  }
  const long double b = a + 1524;
  const long double c = std::floor((b - kYearOffsetDays) * kPerJulianYear);
  const long double d = std::floor(c * kJulianYearDays);
  const long double e = std::floor((b - d) * kPerMonthSlope);
  const long double day = ((b - d) - std::floor(kMonthSlope * e)) + f;
  const long double month = e < 14 ? e - 1 : e - 13;
  const long double year = month > 2 ? c - 4716 : c - 4715;

  const long double wholeDay = std::floor(day);
  r.Year = Truncated<std::uint32_t>(year);
  r.Month = Truncated<std::uint8_t>(month);
  r.Day = Truncated<std::uint8_t>(wholeDay);
  r.JulianDay = jd;
  r.MinutesAheadUT = MinutesAheadUT;
  SplitDayFraction(day - wholeDay, r);
}

void TimeDate::SplitDayFraction(long double fraction, TimePoint& r) const {
  // Every step truncates, so a moment a hair short of a whole second shows the second before
  // with 99 hundredths, and the hundredths never reach 100.
  const long double h = fraction * 24;
  const long double f1 = h - std::floor(h);
  const long double m = f1 * 60;
  const long double f2 = m - std::floor(m);
  const long double s = f2 * 60;
  const long double f3 = s - std::floor(s);
  const long double hs = std::floor(f3 * 100);
  r.Hour = Truncated<std::uint8_t>(std::floor(h));
  r.Minute = Truncated<std::uint8_t>(std::floor(m));
  r.Second = Truncated<std::uint8_t>(std::floor(s));
  r.HSecond = Truncated<std::uint8_t>(hs);
}
