#include "cli/watch/WallTime.h"

#include <cstdio>

namespace cli {

namespace {

constexpr long long kSecondsPerDay = 86400;

struct Civil {
  long long Year;
  int Month;  // 1 to 12
  int Day;    // 1 to 31
};

// The proleptic Gregorian date of a day counted from 1970-01-01, by eras of 400 years (146097
// days), each starting on 1 March so that the leap day ends its year: the same for every day on
// every system, where gmtime_s on Windows refuses days before 1970.
Civil CivilFromDays(long long days) {
  days += 719468;  // from 0000-03-01
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthFromMarch = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

std::string Rfc3339Time(std::chrono::system_clock::time_point time) {
  const long long millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  // Rounded down, so that a time before 1970 keeps its time of day positive.
  const long long seconds = millis >= 0 ? millis / 1000 : (millis - 999) / 1000;
  const long long days =
      seconds >= 0 ? seconds / kSecondsPerDay : (seconds - kSecondsPerDay + 1) / kSecondsPerDay;
  const long long ofDay = seconds - days * kSecondsPerDay;
  const Civil date = CivilFromDays(days);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ", date.Year, date.Month,
                date.Day, static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60),
                static_cast<int>(ofDay % 60), static_cast<int>(millis - seconds * 1000));
  return text;
}

std::string TimeOfDay(std::chrono::system_clock::time_point time) {
  return Rfc3339Time(time).substr(11, 8);
}

}  // namespace cli
