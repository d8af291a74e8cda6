// The calendar anchor ties time-stamp counter time to the local civil clock, so that any later
// counter time converts to a Julian day and to date and time texts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "timebase/Timedateu.h"

namespace {

// Counter seconds become days through the reciprocal, rounded once to extended.
constexpr long double kDaysPerSecond = 1.0L / 86400.0L;
constexpr unsigned kMillisecondsPerHundredth = 10;
// The only kind of entry the log ever holds: the init-wait moment.
constexpr std::uint8_t kInitWaitLogKind = 3;
// The year text drops the century digits: 2001 shows as 01.
constexpr std::size_t kCenturyDigits = 2;

// A value's decimal digits, with one "0" in front when that gives fewer than two characters.
std::string PadToTwo(const std::string& digits) {
  return digits.size() < 2 ? "0" + digits : digits;
}

std::string TwoDigits(unsigned value) {
  return PadToTwo(std::to_string(value));
}

// 2001 gives 01, 12345 gives 345, 987 gives 07. A year of one or two digits loses them all and
// shows as a lone 0.
std::string YearText(std::uint32_t year) {
  const std::string digits = std::to_string(year);
  return PadToTwo(digits.substr(std::min(kCenturyDigits, digits.size())));
}

}  // namespace

void TimeDate::TakeAnchor() {
  MinutesAheadUT = 0;
  // The counter is read before the clock, so the anchor's counter time is a little earlier than
  // the clock reading it is paired with.
  AnchorSeconds = CycleSeconds(FrequencyCPU);
  // One reading gives both date and time, so midnight cannot fall between them.
  const platform::LocalDateTime now = machine_.ReadLocalTime();
  AnchorDate.Day = now.Day;
  AnchorDate.Month = now.Month;
  AnchorDate.Year = now.Year;
  AnchorDate.DayOfWeek = now.DayOfWeek;
  AnchorTime.Hour = now.Hour;
  AnchorTime.Minute = now.Minute;
  AnchorTime.Second = now.Second;
  AnchorTime.HSecond = static_cast<std::uint8_t>(now.Milliseconds / kMillisecondsPerHundredth);
  // With no offset from universal time this is the Julian day of the local clock time.
  AnchorJulianDay = CivilToJulianDay(Anchor());
  RecordInitWait();
}

void TimeDate::RecordInitWait() {
  InitWaitSeconds = CycleSeconds(FrequencyCPU);
  InitWaitTimeText = TimeText(InitWaitSeconds);
  InitWaitDateText = DateText(InitWaitSeconds);
  ImageBeginTimeText = TimeText(InitWaitSeconds);
  ImageBeginDateText = DateText(InitWaitSeconds);
  const long double julianDay = SecondsToJulianDay(InitWaitSeconds);
  ImageBeginJulianDay = julianDay;
  InitWaitJulianDay = julianDay;
  LogCount = 0;
  AppendLog(kInitWaitLogKind, 0);
}

long double TimeDate::SecondsToJulianDay(long double counterSeconds) const {
  return ((counterSeconds - AnchorSeconds) * kDaysPerSecond) + AnchorJulianDay;
}

long double TimeDate::SecondsToCivilTexts(TimePoint reference, long double counterSeconds,
                                          std::string& dateText, std::string& timeText) const {
  const long double julianDay =
      ((counterSeconds - reference.CounterSeconds) * kDaysPerSecond) + reference.JulianDay;
  TimePoint civil;
  JulianDayToCivil(julianDay, civil);
  FormatCivil(civil, dateText, timeText);
  return julianDay;
}

void TimeDate::FormatCivil(TimePoint r, std::string& dateText, std::string& timeText) const {
  // Month first: 7 March 2001 is 03/07/01.
  dateText = TwoDigits(r.Month) + "/" + TwoDigits(r.Day) + "/" + YearText(r.Year);
  timeText = TwoDigits(r.Hour) + ":" + TwoDigits(r.Minute) + ":" + TwoDigits(r.Second);
}

std::string TimeDate::DateText(long double counterSeconds) const {
  std::string dateText;
  std::string timeText;
  SecondsToCivilTexts(Anchor(), counterSeconds, dateText, timeText);
  return dateText;
}

std::string TimeDate::TimeText(long double counterSeconds) const {
  std::string dateText;
  std::string timeText;
  SecondsToCivilTexts(Anchor(), counterSeconds, dateText, timeText);
  return timeText;
}

TimePoint TimeDate::Anchor() const {
  TimePoint anchor;
  anchor.CounterSeconds = AnchorSeconds;
  anchor.Day = AnchorDate.Day;
  anchor.Month = AnchorDate.Month;
  anchor.Year = AnchorDate.Year;
  anchor.DayOfWeek = AnchorDate.DayOfWeek;
  anchor.Hour = AnchorTime.Hour;
  anchor.Minute = AnchorTime.Minute;
  anchor.Second = AnchorTime.Second;
  anchor.HSecond = AnchorTime.HSecond;
  anchor.JulianDay = AnchorJulianDay;
  anchor.MinutesAheadUT = MinutesAheadUT;
  return anchor;
}
