#include "platform/LocalTime.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

LocalDateTime ReadLocalTime() {
  // One call gives date, weekday and time of the same moment, already in the local time zone
  // and counted as the record counts them (January 1, Sunday 0).
  SYSTEMTIME local{};
  GetLocalTime(&local);
  LocalDateTime result;
  result.Year = local.wYear;
  result.Month = static_cast<std::uint8_t>(local.wMonth);
  result.Day = static_cast<std::uint8_t>(local.wDay);
  result.DayOfWeek = static_cast<std::uint8_t>(local.wDayOfWeek);
  result.Hour = static_cast<std::uint8_t>(local.wHour);
  result.Minute = static_cast<std::uint8_t>(local.wMinute);
  // A process that opts into leap seconds sees :60; the record holds 0 to 59.
  result.Second = static_cast<std::uint8_t>(local.wSecond > 59 ? 59 : local.wSecond);
  result.Milliseconds = local.wMilliseconds;
  return result;
}

}  // namespace platform
